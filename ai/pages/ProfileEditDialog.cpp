/*
 * Builds the form for one AI profile, fills it from a provider preset or a stored profile, and
 * writes it back through AiProfileService. The provider combo carries preset row numbers, and that
 * row decides the protocol, the suggested models and whether the base URL is shown. Save and Test
 * both read the form through collectProfile, so they store the same values for the same input.
 * m_profileId ties those writes to one stored profile, and m_testing marks a request that the
 * destructor has to cancel.
 */
#include "ai/pages/ProfileEditDialog.h"

#include "ai/AiProfileService.h"
#include "ai/AiService.h"
#include "ai/ProviderPreset.h"
#include "ai/pages/ProfileConnectionTest.h"
#include "gui/GuardedMessageBox.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tamberlode {

namespace {

const QString kBoxTitle = QStringLiteral("AI 配置");

// The button belongs to `parent`; layouts only place it.
QPushButton* makeButton(const QString& text, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setStyleSheet(style);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QString outlineButtonStyle()
{
    return stylesheet::outlineButton();
}

// The shared filled look: its hover colour keeps the white text readable in both themes.
QString primaryButtonStyle()
{
    return stylesheet::primaryButton();
}

ProfileEditDialog::ProfileEditDialog(const QString& profileId, QWidget* parent)
    : QDialog(parent)
    , m_profileId(profileId)
{
    setWindowTitle(profileId.isEmpty() ? QStringLiteral("新建 AI 配置") : QStringLiteral("编辑 AI 配置"));
    setMinimumWidth(480);
    // Labels are transparent so that the dialog's own ground shows through behind them.
    setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { background: transparent; }")
                      .arg(QLatin1String(themeColorBackground())));
    buildUi();
    if (!profileId.isEmpty()) {
        loadProfile(profileId);
    } else {
        // The first preset became current before the combo's signal was connected, so its URL and
        // models are filled in by hand here. The argument is ignored; the slot reads the row from
        // the combo.
        onProviderChanged(0);
        m_nameEdit->setFocus(Qt::OtherFocusReason);
    }
}

ProfileEditDialog::~ProfileEditDialog()
{
    // The test's handlers die with the dialog; the request itself must not outlive it either.
    if (m_testing)
        AiService::instance().cancel();
}

void ProfileEditDialog::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 20, 22, 18);
    outer->setSpacing(14);

    m_form = new QFormLayout;
    m_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_form->setHorizontalSpacing(12);
    m_form->setVerticalSpacing(10);

    m_providerCombo = new QComboBox(this);
    m_providerCombo->setObjectName(QStringLiteral("providerCombo"));
    // Each item carries its preset row as data, which selectedRow reads back and loadProfile
    // searches for.
    const QList<ProviderPreset> presets = providerPresets();
    for (int row = 0; row < presets.size(); ++row)
        m_providerCombo->addItem(presets.at(row).label, row);
    // Connected only after the items are in: the first one added becomes current and emits this
    // signal, and the slot would then use line edits and a model combo that do not exist yet.
    connect(m_providerCombo, &QComboBox::currentIndexChanged, this, &ProfileEditDialog::onProviderChanged);
    m_form->addRow(QStringLiteral("Provider:"), m_providerCombo);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setPlaceholderText(QStringLiteral("用户备注, 如 'Claude 主力'"));
    m_form->addRow(QStringLiteral("名称:"), m_nameEdit);

    m_baseUrlEdit = new QLineEdit(this);
    m_baseUrlEdit->setObjectName(QStringLiteral("baseUrlEdit"));
    m_baseUrlEdit->setPlaceholderText(QStringLiteral("留空 = 用 provider 官方端点"));
    m_form->addRow(QStringLiteral("Base URL:"), m_baseUrlEdit);

    // A form row takes a single field widget, so the key edit and its button share a container.
    auto* keyRow = new QWidget(this);
    auto* keyLayout = new QHBoxLayout(keyRow);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    keyLayout->setSpacing(6);
    m_keyEdit = new QLineEdit(keyRow);
    m_keyEdit->setObjectName(QStringLiteral("keyEdit"));
    m_keyEdit->setEchoMode(QLineEdit::Password);
    m_keyEdit->setPlaceholderText(QStringLiteral("sk-..."));
    keyLayout->addWidget(m_keyEdit, 1);
    m_keyToggleButton = makeButton(QStringLiteral("显示"), outlineButtonStyle(), keyRow);
    m_keyToggleButton->setObjectName(QStringLiteral("keyToggleButton"));
    connect(m_keyToggleButton, &QPushButton::clicked, this, &ProfileEditDialog::onToggleKeyVisibility);
    keyLayout->addWidget(m_keyToggleButton);
    m_form->addRow(QStringLiteral("API Key:"), keyRow);

    m_modelCombo = new QComboBox(this);
    m_modelCombo->setObjectName(QStringLiteral("modelCombo"));
    m_modelCombo->setEditable(true);
    // A model name can be typed freely, but pressing Enter does not add it to the list.
    m_modelCombo->setInsertPolicy(QComboBox::NoInsert);
    m_modelCombo->lineEdit()->setPlaceholderText(QStringLiteral("claude-sonnet-4-6"));
    m_modelCombo->setStyleSheet(
        QStringLiteral("QComboBox { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                       "padding: 4px 8px; font-size: 12px; color: %2; }QComboBox:focus { border-color: %3; }")
            .arg(QLatin1String(themeColorBorderStrong()), QLatin1String(themeColorText()),
                 QLatin1String(themeColorAccent())));
    fillModels(0);
    m_form->addRow(QStringLiteral("Model:"), m_modelCombo);
    outer->addLayout(m_form);

    auto* testRow = new QHBoxLayout;
    testRow->setSpacing(10);
    m_testButton = makeButton(QStringLiteral("测试连通"), outlineButtonStyle(), this);
    m_testButton->setObjectName(QStringLiteral("testButton"));
    connect(m_testButton, &QPushButton::clicked, this, &ProfileEditDialog::onTest);
    testRow->addWidget(m_testButton);
    m_resultLabel = new QLabel(this);
    m_resultLabel->setObjectName(QStringLiteral("resultLabel"));
    m_resultLabel->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 12));
    // ProfileConnectionTest delivers its lines as HTML, with the outside text in them already
    // escaped.
    m_resultLabel->setTextFormat(Qt::RichText);
    m_resultLabel->setWordWrap(true);
    m_resultLabel->setMinimumHeight(20);
    testRow->addWidget(m_resultLabel, 1);
    outer->addLayout(testRow);

    outer->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* cancel = makeButton(QStringLiteral("取消"), outlineButtonStyle(), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    QPushButton* save = makeButton(QStringLiteral("保存"), primaryButtonStyle(), this);
    // Enter in a text field triggers Save.
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &ProfileEditDialog::onOk);
    buttons->addWidget(save);
    outer->addLayout(buttons);
}

// With nothing selected the data is an invalid QVariant, which toInt turns into 0, so the result
// is then the first preset.
int ProfileEditDialog::selectedRow() const
{
    return m_providerCombo->currentData().toInt();
}

// Hides or shows the label together with the field. `row` must be a valid preset index, since it
// is not checked here.
void ProfileEditDialog::showBaseUrlRowFor(int row)
{
    m_form->setRowVisible(m_baseUrlEdit, !providerPresets().at(row).hideBaseUrl);
}

// Replaces the base URL and model with the preset's, dropping what was typed there, while the name
// and key stay. For a preset without models, value(0) yields an empty string and the model field
// ends up blank.
void ProfileEditDialog::onProviderChanged(int)
{
    const QList<ProviderPreset> presets = providerPresets();
    const int row = selectedRow();
    if (row < 0 || row >= presets.size())
        return;
    const ProviderPreset& preset = presets.at(row);
    showBaseUrlRowFor(row);
    m_baseUrlEdit->setText(preset.hideBaseUrl ? QString() : preset.baseUrl);
    fillModels(row);
    m_modelCombo->setCurrentText(preset.models.value(0));
}

// Adding items to the emptied combo makes the first one current and changes the edit text, so
// callers set the wanted model after this call. A row out of range leaves the list empty.
void ProfileEditDialog::fillModels(int row)
{
    m_modelCombo->clear();
    const QList<ProviderPreset> presets = providerPresets();
    if (row >= 0 && row < presets.size())
        m_modelCombo->addItems(presets.at(row).models);
}

void ProfileEditDialog::onToggleKeyVisibility()
{
    // The state is read from the echo mode itself, so no separate flag can drift from it. The
    // button's text names what the next click will do.
    const bool hidden = m_keyEdit->echoMode() == QLineEdit::Password;
    m_keyEdit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    m_keyToggleButton->setText(hidden ? QStringLiteral("隐藏") : QStringLiteral("显示"));
}

// Reads the form into a profile without storing it or checking required fields. The text fields
// are trimmed, so a name of spaces alone counts as empty and becomes "openai_compatible" or
// "anthropic", depending on the preset's protocol. The id is empty for a new profile until a test
// has stored it.
AiProfile ProfileEditDialog::collectProfile() const
{
    const QList<ProviderPreset> presets = providerPresets();
    int row = selectedRow();
    if (row < 0 || row >= presets.size())
        row = 0;
    const ProviderPreset& preset = presets.at(row);
    AiProfile profile;
    profile.id = m_profileId;
    profile.provider = preset.protocol;
    profile.name = m_nameEdit->text().trimmed();
    // loadProfile can put a stored URL into the hidden field, so a preset that hides it gets an
    // empty URL whatever the field holds.
    profile.baseUrl = preset.hideBaseUrl ? QString() : m_baseUrlEdit->text().trimmed();
    profile.apiKey = m_keyEdit->text().trimmed();
    profile.model = m_modelCombo->currentText().trimmed();
    if (profile.name.isEmpty())
        profile.name = profile.provider == AiProvider::OpenAiCompatible ? QStringLiteral("openai_compatible")
                                                                        : QStringLiteral("anthropic");
    return profile;
}

// Validates, stores and then closes. On either failure the dialog stays open with the input
// intact, so the user can correct it and try again.
void ProfileEditDialog::onOk()
{
    const AiProfile profile = collectProfile();
    if (profile.apiKey.isEmpty() || profile.model.isEmpty()) {
        GuardedMessageBox::exec(this, QMessageBox::Warning, kBoxTitle, QStringLiteral("API Key 和 Model 是必填字段。"));
        return;
    }
    // An empty id is the store's sign of failure.
    const QString id = AiProfileService::instance().upsertProfile(profile);
    if (id.isEmpty()) {
        GuardedMessageBox::exec(this, QMessageBox::Critical, kBoxTitle,
                                QStringLiteral("保存失败 (DPAPI 加密或文件写入错误,见日志)"));
        return;
    }
    // Set before accept, because a caller may read savedProfileId as soon as the dialog finishes.
    m_savedId = id;
    accept();
}

// The request goes to the active profile, so the entered values have to be stored as that profile
// first. They stay stored if the dialog is then cancelled, and savedProfileId remains empty
// because only Save sets it.
void ProfileEditDialog::onTest()
{
    const AiProfile profile = collectProfile();
    if (profile.apiKey.isEmpty() || profile.model.isEmpty()) {
        m_resultLabel->setText(ProfileConnectionTest::failureLine(QStringLiteral("API Key 和 Model 不能为空")));
        return;
    }
    AiProfileService& store = AiProfileService::instance();
    if (!store.saveActiveProfile(profile)) {
        m_resultLabel->setText(ProfileConnectionTest::failureLine(QStringLiteral("保存测试配置失败 (DPAPI 加密?)")));
        return;
    }
    // A later Save or Test updates the profile the test stored instead of adding another.
    m_profileId = store.activeProfileId();
    // The label, button and flag change before send, so an outcome reported during that call would
    // still be the last to write them. Set afterwards, they would overwrite the result and leave
    // the button disabled. The disabled button also keeps this dialog to one test at a time.
    m_resultLabel->setText(ProfileConnectionTest::callingLine(profile));
    m_testButton->setEnabled(false);
    m_testing = true;
    ProfileConnectionTest::send(this, [this](bool, const QString& line) {
        m_testing = false;
        m_testButton->setEnabled(true);
        m_resultLabel->setText(line);
    });
}

// Fills the form from the stored profile. If the id is not found, the fields stay as buildUi made
// them.
void ProfileEditDialog::loadProfile(const QString& id)
{
    // The local list keeps `found` and the `profile` reference valid to the end of the method.
    const QList<AiProfile> profiles = AiProfileService::instance().profiles();
    const auto found =
        std::find_if(profiles.cbegin(), profiles.cend(), [&id](const AiProfile& profile) { return profile.id == id; });
    if (found == profiles.cend())
        return;
    const AiProfile& profile = *found;
    // A profile stores its protocol and URL but no preset row, so the row is worked out from those
    // two.
    const int row = presetRowFor(profile.provider, profile.baseUrl);
    {
        // Keeps onProviderChanged from filling in the preset's URL and model while a stored
        // profile is loading. The inner scope ends the block, so later choices by the user reach
        // the slot again.
        const QSignalBlocker blocker(m_providerCombo);
        m_providerCombo->setCurrentIndex(m_providerCombo->findData(row));
    }
    showBaseUrlRowFor(row);
    m_nameEdit->setText(profile.name);
    m_baseUrlEdit->setText(profile.baseUrl);
    m_keyEdit->setText(profile.apiKey);
    // Comes before the stored model is set, because refilling the list changes the edit text.
    fillModels(row);
    if (!profile.model.isEmpty()) {
        // A model outside the preset's list is added so that it can be picked again from the
        // drop-down. The match is exact: with "Model-a" in the list, a stored "model-a" gets an
        // entry of its own.
        if (m_modelCombo->findText(profile.model, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_modelCombo->addItem(profile.model);
        m_modelCombo->setCurrentText(profile.model);
    }
    m_resultLabel->clear();
}

} // namespace tamberlode
