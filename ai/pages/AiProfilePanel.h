#pragma once

#include "ai/AiProfile.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tamberlode {

// A small rounded tag: text in `foreground` on `background`.
QLabel* makeBadge(const QString& text, const char* background, const char* foreground, QWidget* parent);

// The AI profiles section of the settings page: a header with paste-import and "new", and one
// card per stored profile with activate, test, share, edit and delete. It keeps no data of its
// own; every change goes through AiProfileService, whose profileChanged rebuilds the cards.
class AiProfilePanel : public QWidget {
    Q_OBJECT
public:
    explicit AiProfilePanel(QWidget* parent = nullptr);
    ~AiProfilePanel() override;

private:
    void buildUi();
    void refreshCards();
    QWidget* buildCard(const AiProfile& profile, bool isActive);

    void activateProfile(const QString& id);
    void testProfile(const AiProfile& profile, QLabel* resultLabel, QPushButton* testButton);
    void shareProfile(const AiProfile& profile);
    void openEditor(const QString& profileId);
    void deleteProfile(const QString& id);
    void pasteImport();

    QVBoxLayout* m_cardsLayout = nullptr;
    bool m_testing = false;
};

} // namespace tamberlode
