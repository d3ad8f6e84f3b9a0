#include "ai/pages/ProfileEditDialog.h"

#include "ai/AiProfileService.h"
#include "ai/AiService.h"
#include "ai/ProviderPreset.h"
#include "ai/pages/ProfileConnectionTest.h"
#include "app/Theme.h"
#include "ui/GuardedMessageBox.h"
#include "ui/StyleSheets.h"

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
    , profileId(profileId)
{
    setWindowTitle(profileId.isEmpty() ? QStringLiteral("新建 AI 配置") : QStringLiteral("编辑 AI 配置"));
    setMinimumWidth(480);
    setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { background: transparent; }")
                      .arg(QLatin1String(themeColorBackground())));
    buildUi();
    if (!profileId.isEmpty()) {
        loadProfile(profileId);
    } else {
        onProviderChanged(0);
        nameEdit->setFocus(Qt::OtherFocusReason);
    }
}

ProfileEditDialog::~ProfileEditDialog()
{
    // The test's handlers die with the dialog; the request itself must not outlive it either.
    if (testing)
        AiService::instance().cancel();
}

void ProfileEditDialog::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 20, 22, 18);
    outer->setSpacing(14);

    form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);

    providerCombo = new QComboBox(this);
    providerCombo->setObjectName(QStringLiteral("providerCombo"));
    const QList<ProviderPreset> presets = providerPresets();
    for (int row = 0; row < presets.size(); ++row)
        providerCombo->addItem(presets.at(row).label, row);
    connect(providerCombo, &QComboBox::currentIndexChanged, this, &ProfileEditDialog::onProviderChanged);
    form->addRow(QStringLiteral("Provider:"), providerCombo);

    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setPlaceholderText(QStringLiteral("用户备注, 如 'Claude 主力'"));
    form->addRow(QStringLiteral("名称:"), nameEdit);

    baseUrlEdit = new QLineEdit(this);
    baseUrlEdit->setObjectName(QStringLiteral("baseUrlEdit"));
    baseUrlEdit->setPlaceholderText(QStringLiteral("留空 = 用 provider 官方端点"));
    form->addRow(QStringLiteral("Base URL:"), baseUrlEdit);

    auto* keyRow = new QWidget(this);
    auto* keyLayout = new QHBoxLayout(keyRow);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    keyLayout->setSpacing(6);
    keyEdit = new QLineEdit(keyRow);
    keyEdit->setObjectName(QStringLiteral("keyEdit"));
    keyEdit->setEchoMode(QLineEdit::Password);
    keyEdit->setPlaceholderText(QStringLiteral("sk-..."));
    keyLayout->addWidget(keyEdit, 1);
    keyToggleButton = makeButton(QStringLiteral("显示"), outlineButtonStyle(), keyRow);
    keyToggleButton->setObjectName(QStringLiteral("keyToggleButton"));
    connect(keyToggleButton, &QPushButton::clicked, this, &ProfileEditDialog::onToggleKeyVisibility);
    keyLayout->addWidget(keyToggleButton);
    form->addRow(QStringLiteral("API Key:"), keyRow);

    modelCombo = new QComboBox(this);
    modelCombo->setObjectName(QStringLiteral("modelCombo"));
    modelCombo->setEditable(true);
    modelCombo->setInsertPolicy(QComboBox::NoInsert);
    modelCombo->lineEdit()->setPlaceholderText(QStringLiteral("claude-sonnet-4-6"));
    modelCombo->setStyleSheet(
        QStringLiteral("QComboBox { background: palette(base); border: 1px solid %1; border-radius: 8px; "
                       "padding: 4px 8px; font-size: 12px; color: %2; }QComboBox:focus { border-color: %3; }")
            .arg(QLatin1String(themeColorBorderStrong()), QLatin1String(themeColorText()),
                 QLatin1String(themeColorAccent())));
    fillModels(0);
    form->addRow(QStringLiteral("Model:"), modelCombo);
    outer->addLayout(form);

    auto* testRow = new QHBoxLayout;
    testRow->setSpacing(10);
    testButton = makeButton(QStringLiteral("测试连通"), outlineButtonStyle(), this);
    testButton->setObjectName(QStringLiteral("testButton"));
    connect(testButton, &QPushButton::clicked, this, &ProfileEditDialog::onTest);
    testRow->addWidget(testButton);
    resultLabel = new QLabel(this);
    resultLabel->setObjectName(QStringLiteral("resultLabel"));
    resultLabel->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 12));
    resultLabel->setTextFormat(Qt::RichText);
    resultLabel->setWordWrap(true);
    resultLabel->setMinimumHeight(20);
    testRow->addWidget(resultLabel, 1);
    outer->addLayout(testRow);

    outer->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* cancel = makeButton(QStringLiteral("取消"), outlineButtonStyle(), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    QPushButton* save = makeButton(QStringLiteral("保存"), primaryButtonStyle(), this);
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &ProfileEditDialog::onOk);
    buttons->addWidget(save);
    outer->addLayout(buttons);
}

int ProfileEditDialog::selectedRow() const
{
    return providerCombo->currentData().toInt();
}

void ProfileEditDialog::showBaseUrlRowFor(int row)
{
    form->setRowVisible(baseUrlEdit, !providerPresets().at(row).hideBaseUrl);
}

void ProfileEditDialog::onProviderChanged(int)
{
    const QList<ProviderPreset> presets = providerPresets();
    const int row = selectedRow();
    if (row < 0 || row >= presets.size())
        return;
    const ProviderPreset& preset = presets.at(row);
    showBaseUrlRowFor(row);
    baseUrlEdit->setText(preset.hideBaseUrl ? QString() : preset.baseUrl);
    fillModels(row);
    modelCombo->setCurrentText(preset.models.value(0));
}

void ProfileEditDialog::fillModels(int row)
{
    modelCombo->clear();
    const QList<ProviderPreset> presets = providerPresets();
    if (row >= 0 && row < presets.size())
        modelCombo->addItems(presets.at(row).models);
}

void ProfileEditDialog::onToggleKeyVisibility()
{
    const bool hidden = keyEdit->echoMode() == QLineEdit::Password;
    keyEdit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    keyToggleButton->setText(hidden ? QStringLiteral("隐藏") : QStringLiteral("显示"));
}

AiProfile ProfileEditDialog::collectProfile() const
{
    const QList<ProviderPreset> presets = providerPresets();
    int row = selectedRow();
    if (row < 0 || row >= presets.size())
        row = 0;
    const ProviderPreset& preset = presets.at(row);
    AiProfile profile;
    profile.id = profileId;
    profile.provider = preset.protocol;
    profile.name = nameEdit->text().trimmed();
    profile.baseUrl = preset.hideBaseUrl ? QString() : baseUrlEdit->text().trimmed();
    profile.apiKey = keyEdit->text().trimmed();
    profile.model = modelCombo->currentText().trimmed();
    if (profile.name.isEmpty())
        profile.name = profile.provider == AiProvider::OpenAiCompatible ? QStringLiteral("openai_compatible")
                                                                        : QStringLiteral("anthropic");
    return profile;
}

void ProfileEditDialog::onOk()
{
    const AiProfile profile = collectProfile();
    if (profile.apiKey.isEmpty() || profile.model.isEmpty()) {
        GuardedMessageBox::exec(this, QMessageBox::Warning, kBoxTitle, QStringLiteral("API Key 和 Model 是必填字段。"));
        return;
    }
    const QString id = AiProfileService::instance().upsertProfile(profile);
    if (id.isEmpty()) {
        GuardedMessageBox::exec(this, QMessageBox::Critical, kBoxTitle,
                                QStringLiteral("保存失败 (DPAPI 加密或文件写入错误,见日志)"));
        return;
    }
    savedId = id;
    accept();
}

void ProfileEditDialog::onTest()
{
    const AiProfile profile = collectProfile();
    if (profile.apiKey.isEmpty() || profile.model.isEmpty()) {
        resultLabel->setText(ProfileConnectionTest::failureLine(QStringLiteral("API Key 和 Model 不能为空")));
        return;
    }
    AiProfileService& store = AiProfileService::instance();
    if (!store.saveActiveProfile(profile)) {
        resultLabel->setText(ProfileConnectionTest::failureLine(QStringLiteral("保存测试配置失败 (DPAPI 加密?)")));
        return;
    }
    // A later Save or Test updates the profile the test stored instead of adding another.
    profileId = store.activeProfileId();
    resultLabel->setText(ProfileConnectionTest::callingLine(profile));
    testButton->setEnabled(false);
    testing = true;
    ProfileConnectionTest::send(this, [this](bool, const QString& line) {
        testing = false;
        testButton->setEnabled(true);
        resultLabel->setText(line);
    });
}

void ProfileEditDialog::loadProfile(const QString& id)
{
    const QList<AiProfile> profiles = AiProfileService::instance().profiles();
    const auto found =
        std::find_if(profiles.cbegin(), profiles.cend(), [&id](const AiProfile& profile) { return profile.id == id; });
    if (found == profiles.cend())
        return;
    const AiProfile& profile = *found;
    const int row = presetRowFor(profile.provider, profile.baseUrl);
    {
        const QSignalBlocker blocker(providerCombo);
        providerCombo->setCurrentIndex(providerCombo->findData(row));
    }
    showBaseUrlRowFor(row);
    nameEdit->setText(profile.name);
    baseUrlEdit->setText(profile.baseUrl);
    keyEdit->setText(profile.apiKey);
    fillModels(row);
    if (!profile.model.isEmpty()) {
        if (modelCombo->findText(profile.model, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            modelCombo->addItem(profile.model);
        modelCombo->setCurrentText(profile.model);
    }
    resultLabel->clear();
}

} // namespace tamberlode
