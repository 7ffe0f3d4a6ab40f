#include "platform/desktopsession.h"

#include <QtGlobal>

namespace brimtile {

namespace {

constexpr const char *kDesktopVariable = "XDG_CURRENT_DESKTOP";
// Where Qt's Wayland platform looks for the token when a window asks for
// the focus; it takes it out again once spent.
constexpr const char *kTokenVariable = "XDG_ACTIVATION_TOKEN";

class EnvironmentSession final : public DesktopSession {
public:
    QStringList desktopNames() const override
    {
        return qEnvironmentVariable(kDesktopVariable).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    }

    QByteArray activationToken() const override { return qgetenv(kTokenVariable); }

    void setActivationToken(const QByteArray &token) override
    {
        if (token.isEmpty())
            qunsetenv(kTokenVariable);
        else
            qputenv(kTokenVariable, token);
    }
};

} // namespace

std::unique_ptr<DesktopSession> makeDesktopSession()
{
    return std::make_unique<EnvironmentSession>();
}

} // namespace brimtile
