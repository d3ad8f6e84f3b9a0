/*
 * Pins the table of provider presets that the profile dialog is built on: the order of the rows,
 * their protocols, models and base URLs. Expected values are written out by row number, so
 * inserting or moving a preset means changing them here and in the dialog's tests.
 */
#include "ai/ProviderPreset.h"
#include "support/TestMain.h"

#include <QUrl>

using namespace tamberlode;

Q_DECLARE_METATYPE(tamberlode::AiProvider)

class TestProviderPreset : public QObject {
    Q_OBJECT

private slots:
    // Row numbers are stored nowhere but are the editor's item data and its mapping targets.
    void rowsKeepTheirOrderAndProtocols()
    {
        const QList<ProviderPreset> presets = providerPresets();
        QStringList ids;
        QList<AiProvider> protocols;
        for (const ProviderPreset& preset : presets) {
            ids << preset.id;
            protocols << preset.protocol;
        }
        QCOMPARE(
            ids,
            QStringList({"anthropic", "claude_code", "deepseek", "groq", "moonshot", "zhipu", "openai", "custom"}));
        const auto a = AiProvider::Anthropic;
        const auto o = AiProvider::OpenAiCompatible;
        QCOMPARE(protocols, QList<AiProvider>({a, a, o, o, o, o, o, o}));
        // Row 0 alone hides the base URL field; the loop requires every other row to show it.
        QCOMPARE(presets.at(0).hideBaseUrl, true);
        for (int row = 1; row < presets.size(); ++row)
            QVERIFY2(!presets.at(row).hideBaseUrl, qPrintable(presets.at(row).id));
        QCOMPARE(presets.at(0).models.first(), QStringLiteral("claude-opus-4-8"));
        QVERIFY(presets.last().models.isEmpty());
    }

    void endpointsArePlainHttpsOrigins()
    {
        const QList<ProviderPreset> presets = providerPresets();
        // These rows bring no address: the first hides the field, the other two leave it to the
        // user.
        for (int row : {0, 1, 7})
            QCOMPARE(presets.at(row).baseUrl, QString());
        for (int row = 2; row <= 6; ++row) {
            const QString base = presets.at(row).baseUrl;
            // Strict parsing rejects a malformed address instead of quietly correcting it.
            const QUrl url(base, QUrl::StrictMode);
            QVERIFY2(url.isValid() && url.scheme() == QLatin1String("https"), qPrintable(base));
            QVERIFY2(!base.endsWith(QLatin1Char('/')), qPrintable(base));
            QVERIFY2(url.query().isEmpty() && url.userInfo().isEmpty(), qPrintable(base));
        }
        // A path is allowed as long as it does not end in a slash.
        QCOMPARE(presets.at(3).baseUrl, QStringLiteral("https://api.groq.com/openai"));
        QCOMPARE(presets.at(5).baseUrl, QStringLiteral("https://open.bigmodel.cn/api/paas"));
        // Choosing the OpenAI row and leaving the field blank reach the same endpoint.
        QCOMPARE(presets.at(6).baseUrl, defaultBaseUrl(AiProvider::OpenAiCompatible));
    }
};

TAMBERLODE_TEST_MAIN(TestProviderPreset)
#include "tst_providerpreset.moc"
