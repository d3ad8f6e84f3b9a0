#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

class QDialog;
class QLabel;
class QPushButton;

namespace tamberlode {

// One recommended application: a banner in the list and the detail dialog it opens.
struct PromoEntry {
    QString iconPath;
    QString title;
    QString tagline;
    QString subtitle;
    QString description;                  // optional paragraph of the dialog
    QList<QPair<QString, QString>> stats; // value, caption
    QStringList tags;
    QList<QPair<QString, QString>> features; // title, text
    QString url;                             // empty: no "访问官网" button
};

// One row of the author card: its button copies `payload` or opens it as a link.
struct ContactEntry {
    QString label;
    QString value;
    bool copyable = false;
    QString payload;
};

// The built-in recommended applications, in display order.
QList<PromoEntry> promoEntries();

// The bottom of the settings page: version, author and community, recommended applications.
// Built once; a theme change rebuilds it with the settings page.
class AboutSection : public QWidget {
    Q_OBJECT
public:
    explicit AboutSection(QWidget* parent = nullptr);

    // The banners of `entries`; a click on one opens its detail dialog over `section`.
    static QWidget* buildPromoList(QWidget* section, const QList<PromoEntry>& entries);
    // Opens the entry's detail dialog (window-modal, deleted on close) and returns it.
    static QDialog* showPromoDetail(QWidget* parent, const PromoEntry& entry);

    static void setIconPixmap(QLabel* label, const QString& iconPath, int size);
    static QLabel* makeChip(const QString& text, QWidget* parent);
    static QPushButton* makeSmallButton(const QString& text, QWidget* parent);

private:
    void setupUi();
    QWidget* buildVersionBlock(QWidget* parent);
    QWidget* buildAuthorBlock(QWidget* parent);
};

} // namespace tamberlode
