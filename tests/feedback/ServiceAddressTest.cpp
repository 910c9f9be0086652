#include "feedback/ServiceAddress.h"

#include <gtest/gtest.h>

TEST (ServiceAddress, ChoosesOrRefusesTheBase)
{
    // Appears in a result only for a null override; an override that is set but empty is refused
    // rather than falling back to this base.
    const juce::String builtIn ("https://built.in.example");
    struct Case
    {
        const char* name;
        const char* overrideBase;
        const char* expected;
    } cases[] {
        { "no override: the built-in base", nullptr, "https://built.in.example" },
        { "https, any host", "https://feedback.example.org", "https://feedback.example.org" },
        { "https with port and path", "https://10.1.2.3:8443/base", "https://10.1.2.3:8443/base" },
        { "trailing slashes dropped", "https://feedback.example.org//", "https://feedback.example.org" },
        { "http to 127.0.0.1 with a port", "http://127.0.0.1:8080", "http://127.0.0.1:8080" },
        { "http to localhost", "http://localhost", "http://localhost" },
        { "http to [::1] with a path", "http://[::1]:9000/svc", "http://[::1]:9000/svc" },
        { "http to another host", "http://example.org", "" },
        { "http to another loopback address", "http://127.0.0.2:8080", "" },
        { "http to a name starting localhost", "http://localhost.example.org", "" },
        { "http to a name starting 127.0.0.1", "http://127.0.0.1.example.org/", "" },
        { "http with user information", "http://127.0.0.1@example.org", "" },
        { "user information before a loopback host", "http://example.org@127.0.0.1", "" },
        { "https with user information", "https://user@example.org", "" },
        { "port with letters", "http://127.0.0.1:80x", "" },
        { "empty port", "http://localhost:", "" },
        { "scheme in capitals", "HTTPS://example.org", "" },
        { "another scheme", "ftp://127.0.0.1", "" },
        { "a file", "file:///etc/hosts", "" },
        { "no host", "https://", "" },
        { "white space", "https://exa mple.org", "" },
        { "set but empty", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Compared as juce::String, so a refusal must come back as an empty string.
        EXPECT_EQ (vx9feedback::serviceBase (c.overrideBase, builtIn), juce::String (c.expected));
    }
}
