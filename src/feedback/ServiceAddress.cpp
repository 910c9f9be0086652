#include "feedback/ServiceAddress.h"

#include <cstring>

namespace vx9feedback
{
namespace
{
constexpr const char* kSecureScheme = "https://";
constexpr const char* kPlainScheme = "http://";
/** Hosts that plain http may name: nothing sent to them leaves the machine. */
constexpr const char* kLoopbackHosts[] { "127.0.0.1", "[::1]", "localhost" };

bool hasOnlyVisibleAscii (const juce::String& text)
{
    // Space, control characters, DEL and every non-ASCII character are refused.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= ' ' || *p >= 0x7F)
            return false;
    return true;
}

/** The host and port part after the scheme: up to the first '/', '?' or '#'. */
juce::String authorityOf (const juce::String& rest)
{
    const int end = rest.indexOfAnyOf ("/?#");
    return end < 0 ? rest : rest.substring (0, end);
}

bool isPortOrNothing (const juce::String& afterHost)
{
    if (afterHost.isEmpty())
        return true;
    const auto digits = afterHost.substring (1);
    // ":8080" passes, while ":" and ":80a" fail. Anything after a host that is not a port also
    // fails, so "localhost.example" is not loopback.
    return afterHost[0] == ':' && digits.isNotEmpty() && digits.containsOnly ("0123456789");
}

bool isLoopbackAuthority (const juce::String& authority)
{
    for (const auto* host : kLoopbackHosts)
        if (authority.startsWith (host) && isPortOrNothing (authority.substring ((int) std::strlen (host))))
            return true;
    return false;
}

bool isAllowedBase (const juce::String& base)
{
    if (! hasOnlyVisibleAscii (base))
        return false;
    const bool secure = base.startsWith (kSecureScheme);
    if (! secure && ! base.startsWith (kPlainScheme))
        return false;
    const auto authority = authorityOf (base.fromFirstOccurrenceOf ("://", false, false));
    // With '@' refused, user information cannot put a loopback-looking name in front of the real
    // host.
    if (authority.isEmpty() || authority.containsChar ('@'))
        return false;
    return secure || isLoopbackAuthority (authority);
}
} // namespace

juce::String serviceBase (const char* overrideBase, const juce::String& builtInBase)
{
    if (overrideBase == nullptr)
        return builtInBase;
    const auto base = juce::String::fromUTF8 (overrideBase);
    if (! isAllowedBase (base))
        return {};
    return base.trimCharactersAtEnd ("/");
}
} // namespace vx9feedback
