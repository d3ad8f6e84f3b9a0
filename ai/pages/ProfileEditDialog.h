#pragma once

#include "ai/AiProfile.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tamberlode {

// The button looks the profile editor and the AI profiles page share.
QString outlineButtonStyle();
QString primaryButtonStyle();

// Creates or edits one AI profile, starting from a provider preset. Test stores the entered
// profile as the active one and asks it for a short answer; Save validates and stores it.
// Both write through AiProfileService, whose profileChanged tells every view.
class ProfileEditDialog : public QDialog {
    Q_OBJECT
public:
    // An empty id opens a new profile.
    ProfileEditDialog(const QString& profileId, QWidget* parent);
    ~ProfileEditDialog() override;

    // The id the profile was stored under by a successful Save; empty before.
    QString savedProfileId() const { return m_savedId; }

private slots:
    void onProviderChanged(int index);
    void onToggleKeyVisibility();
    void onTest();
    void onOk();

private:
    void buildUi();
    void loadProfile(const QString& id);
    void fillModels(int row);
    int selectedRow() const;
    void showBaseUrlRowFor(int row);
    AiProfile collectProfile() const;
    void showTestOutcome(const char* color, const QString& label, const QString& text);

    QString m_profileId;
    QString m_savedId;
    QFormLayout* m_form = nullptr;
    QComboBox* m_providerCombo = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_baseUrlEdit = nullptr;
    QLineEdit* m_keyEdit = nullptr;
    QPushButton* m_keyToggleButton = nullptr;
    QComboBox* m_modelCombo = nullptr;
    QPushButton* m_testButton = nullptr;
    QLabel* m_resultLabel = nullptr;
    bool m_testing = false;
};

} // namespace tamberlode
