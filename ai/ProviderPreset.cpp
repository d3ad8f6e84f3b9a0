/*
 * Holds the built-in list of AI providers and finds the row that fits a saved protocol and base
 * URL. Position carries meaning: the lookup returns the first two rows for Anthropic by number and
 * the last row as the fallback. A new preset therefore belongs between them. The list is built
 * anew on each call, so a caller may change its copy freely.
 */
#include "ai/ProviderPreset.h"

namespace tamberlode {

QList<ProviderPreset> providerPresets()
{
    const AiProvider anthropic = AiProvider::Anthropic;
    const AiProvider openAi = AiProvider::OpenAiCompatible;
    // An empty base URL means the preset supplies no address. Only the last row has an empty model
    // list.
    return {
        {QStringLiteral("anthropic"),
         QStringLiteral("Anthropic 官方"),
         anthropic,
         QString(),
         true,
         {QStringLiteral("claude-opus-4-8"), QStringLiteral("claude-opus-4-7"), QStringLiteral("claude-sonnet-4-6"),
          QStringLiteral("claude-sonnet-4-5"), QStringLiteral("claude-haiku-4-5")}},
        {QStringLiteral("claude_code"),
         QStringLiteral("Claude Code 客户端 (自定义 /v1/messages)"),
         anthropic,
         QString(),
         false,
         {QStringLiteral("claude-opus-4-8"), QStringLiteral("claude-sonnet-4-6"), QStringLiteral("claude-sonnet-4-5"),
          QStringLiteral("claude-haiku-4-5")}},
        {QStringLiteral("deepseek"),
         QStringLiteral("DeepSeek (OpenAI 兼容)"),
         openAi,
         QStringLiteral("https://api.deepseek.com"),
         false,
         {QStringLiteral("deepseek-chat"), QStringLiteral("deepseek-reasoner")}},
        {QStringLiteral("groq"),
         QStringLiteral("Groq (OpenAI 兼容)"),
         openAi,
         QStringLiteral("https://api.groq.com/openai"),
         false,
         {QStringLiteral("llama-3.3-70b-versatile"), QStringLiteral("llama-3.1-8b-instant"),
          QStringLiteral("openai/gpt-oss-120b")}},
        {QStringLiteral("moonshot"),
         QStringLiteral("月之暗面 Kimi (OpenAI 兼容)"),
         openAi,
         QStringLiteral("https://api.moonshot.cn"),
         false,
         {QStringLiteral("kimi-k2-0711-preview"), QStringLiteral("moonshot-v1-128k"), QStringLiteral("moonshot-v1-32k"),
          QStringLiteral("moonshot-v1-8k")}},
        {QStringLiteral("zhipu"),
         QStringLiteral("智谱 GLM (OpenAI 兼容)"),
         openAi,
         QStringLiteral("https://open.bigmodel.cn/api/paas"),
         false,
         {QStringLiteral("glm-4.6"), QStringLiteral("glm-4.5-air"), QStringLiteral("glm-4-plus"),
          QStringLiteral("glm-4-flash")}},
        // The client's own default, so choosing this row and leaving the field blank are the same.
        {QStringLiteral("openai"),
         QStringLiteral("OpenAI 官方"),
         openAi,
         defaultBaseUrl(openAi),
         false,
         {QStringLiteral("gpt-4o"), QStringLiteral("gpt-4o-mini"), QStringLiteral("gpt-4.1")}},
        {QStringLiteral("custom"), QStringLiteral("其它 OpenAI 兼容 (自定义 Base URL)"), openAi, QString(), false, {}},
    };
}

int presetRowFor(AiProvider provider, const QString& baseUrl)
{
    const QString base = baseUrl.trimmed();
    // For Anthropic the address itself is not compared: blank selects the official row, anything
    // else the custom client row.
    if (provider == AiProvider::Anthropic)
        return base.isEmpty() ? 0 : 1;
    const QList<ProviderPreset> presets = providerPresets();
    // A blank address is not searched for and goes straight to the fallback.
    if (!base.isEmpty()) {
        for (int row = 0; row < presets.size(); ++row) {
            const ProviderPreset& preset = presets.at(row);
            // The match ignores case but is otherwise exact, so a preset's address typed with an
            // extra slash at the end selects the custom row.
            if (preset.protocol == AiProvider::OpenAiCompatible && !preset.baseUrl.isEmpty()
                && preset.baseUrl.compare(base, Qt::CaseInsensitive) == 0)
                return row;
        }
    }
    // Depends on the custom entry staying last in the list.
    return int(presets.size()) - 1;
}

} // namespace tamberlode
