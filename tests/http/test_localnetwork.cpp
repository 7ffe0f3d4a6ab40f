/*
 * Tests how LocalNetwork decides whether an address, a host text or a web origin belongs to the
 * local network. Three tables of text and verdict share one row type: the first goes through
 * parseAddress and isLocal, the others hand their text straight to isLocalHost and isLocalOrigin.
 * The remaining tests cover the steps in between, namely cutting the host out of a host-and-port
 * text, refusing unusual address spellings, and turning a socket's peer address into a Host.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QHostAddress>

#include "http/localnetwork.h"

using namespace brimtile;
using Host = LocalNetwork::Host;

namespace {

// A row used by all three tables; expected is the verdict "local".
struct TextCase {
    std::string name;
    QString input;
    bool expected;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

// Names each test after its row, so names must be unique within a table and valid in gtest:
// letters, digits, underscores.
std::string caseName(const ::testing::TestParamInfo<TextCase> &info)
{
    return info.param.name;
}

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Peer addresses, parsed as written (mapped addresses stay IPv6 here).
const std::vector<TextCase> addressCases = {
    {"Ten", s("10.1.2.3"), true},
    {"Loopback4", s("127.0.0.1"), true},
    {"LinkLocal4", s("169.254.9.9"), true},
    {"Private172Low", s("172.16.0.1"), true},
    {"Private172High", s("172.31.255.255"), true},
    {"Private192", s("192.168.0.10"), true},
    {"Public172", s("172.32.0.1"), false},
    {"Public192", s("192.169.0.1"), false},
    {"PublicDns", s("8.8.8.8"), false},
    {"CarrierNat", s("100.64.0.1"), false},
    {"Loopback6", s("::1"), true},
    {"LinkLocal6", s("fe80::1"), true},
    {"LinkLocal6Top", s("febf::1"), true},
    {"UniqueLocalFc", s("fc00::1"), true},
    {"UniqueLocalFd", s("fd12::1"), true},
    {"MappedPrivate", s("::ffff:192.168.1.2"), true},
    {"Unspecified6", s("::"), false},
    {"SiteLocalOld", s("fec0::1"), false},
    {"Documentation6", s("2001:db8::1"), false},
    {"MappedPublic", s("::ffff:8.8.8.8"), false},
    {"CompatibleNotMapped", s("::192.168.1.2"), false},
};

class IsLocalAddress : public ::testing::TestWithParam<TextCase> {};

TEST_P(IsLocalAddress, JudgesTheAddressBytes)
{
    const auto host = LocalNetwork::parseAddress(GetParam().input);
    // Each row must be a valid literal, even those that are not local; a typing error in the table
    // stops here and does not pass as "not local".
    ASSERT_TRUE(host.has_value()) << GetParam().input.toStdString();
    EXPECT_EQ(LocalNetwork::isLocal(*host), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(LocalNetwork, IsLocalAddress, ::testing::ValuesIn(addressCases), caseName);

const std::vector<TextCase> hostCases = {
    {"NameWithTrailingDot", s("mac.local."), true},
    {"UpperCaseName", s("MAC.LOCAL"), true},
    {"SingleLabel", s("studio"), true},
    {"Localhost", s("localhost"), true},
    {"LocalhostSuffix", s("dev.localhost"), true},
    {"Lan", s("box.lan"), true},
    {"Home", s("nas.home"), true},
    {"HomeArpa", s("nas.home.arpa"), true},
    {"Internal", s("svc.internal"), true},
    {"BracketedZoned6", s("[fe80::1%en0]"), true},
    {"Zoned6", s("fe80::1%eth0"), true},
    {"Private4", s("192.168.1.5"), true},
    {"Mapped6", s("::ffff:10.0.0.2"), true},
    {"Public4", s("8.8.8.8"), false},
    {"Public6", s("[2001:db8::1]"), false},
    {"PublicName", s("example.com"), false},
    {"LocalFollowedByLabels", s("mac.local.example.com"), false},
    {"LocalWithoutDot", s("maclocal.com"), false},
    {"Empty", s(""), false},
    {"OnlyDot", s("."), false},
    {"ShortIPv4IsAName", s("127.1"), false},
    {"OctalIPv4IsAName", s("010.0.0.1"), false},
    {"NameWithColon", s("a:b"), false},
    {"TwoTrailingDots", s("mac.local.."), false},
};

class IsLocalHost : public ::testing::TestWithParam<TextCase> {};

TEST_P(IsLocalHost, JudgesTheHostText)
{
    // Text that is no usable host, such as "" or ".", must give false and needs no separate error.
    EXPECT_EQ(LocalNetwork::isLocalHost(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(LocalNetwork, IsLocalHost, ::testing::ValuesIn(hostCases), caseName);

// An origin needs the scheme http or https, in any letter case, and a host that is local. Text
// before '@' plays no part in the verdict. In a URL the '%' before a zone is itself escaped, hence
// %25en0. What can't be parsed, including a bad port, is not local.
const std::vector<TextCase> originCases = {
    {"HttpLocalName", s("http://mac.local:7272"), true},
    {"UpperSchemePrivate4", s("HTTPS://192.168.1.5"), true},
    {"Bracketed6WithPort", s("http://[fe80::1]:7272"), true},
    {"Bracketed6WithZone", s("http://[fe80::1%25en0]:7272"), true},
    {"LocalhostWithPath", s("http://localhost:7272/deck"), true},
    {"UserInfoIgnored", s("http://x@mac.local"), true},
    {"PublicName", s("http://example.com"), false},
    {"PublicNameLookingLocal", s("http://mac.local.example.com"), false},
    {"Ftp", s("ftp://mac.local"), false},
    {"File", s("file:///Users/x/index.html"), false},
    {"Null", s("null"), false},
    {"NotAUrl", s("not a url"), false},
    {"NoHost", s("http:mac.local"), false},
    {"EmptyHost", s("http://"), false},
    {"BadPort", s("http://mac.local:port"), false},
    {"UnclosedBracket", s("http://[fe80::1"), false},
    {"Empty", s(""), false},
};

class IsLocalOrigin : public ::testing::TestWithParam<TextCase> {};

TEST_P(IsLocalOrigin, JudgesTheOrigin)
{
    EXPECT_EQ(LocalNetwork::isLocalOrigin(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(LocalNetwork, IsLocalOrigin, ::testing::ValuesIn(originCases), caseName);

} // namespace

TEST(LocalNetwork, HostPart)
{
    // A single colon is taken as the start of a port, but several without brackets mean a bare
    // IPv6 address, so fe80::1 comes back whole. With an unclosed bracket, "[unclosed:1" is still
    // cut at its colon and keeps the bracket.
    const std::vector<std::pair<const char *, const char *>> table = {
        {"192.168.1.5:7272", "192.168.1.5"},
        {"[fe80::1]:7272", "fe80::1"},
        {"[fe80::1%en0]", "fe80::1%en0"},
        {"fe80::1", "fe80::1"},
        {"mac.local", "mac.local"},
        {" \tmac.local:7272\t ", "mac.local"},
        {"[unclosed:1", "[unclosed"},
        {"", ""},
    };
    for (const auto &[input, expected] : table)
        EXPECT_EQ(LocalNetwork::hostPart(s(input)), s(expected)) << input;
}

TEST(LocalNetwork, IsPrivateNeedsFourBytes)
{
    // 0x0a is 10, so this is 10.0.0.1. The length is given because the bytes contain NULs.
    EXPECT_TRUE(LocalNetwork::isPrivate(QByteArray("\x0a\x00\x00\x01", 4)));
    // The right first byte is not enough: three or five bytes are refused, as is a 15-byte IPv6
    // value below.
    EXPECT_FALSE(LocalNetwork::isPrivate(QByteArray("\x0a\x00\x00", 3)));
    EXPECT_FALSE(LocalNetwork::isPrivate(QByteArray("\x0a\x00\x00\x01\x00", 5)));
    EXPECT_FALSE(LocalNetwork::isLocal(Host::fromIPv6(QByteArray(15, '\0'))));
    // isLocal judges addresses, so a Host holding a name is not local to it even when isLocalHost
    // accepts the same kind of text.
    EXPECT_FALSE(LocalNetwork::isLocal(Host::fromName(s("mac.local"))));
}

TEST(LocalNetwork, ParseAddressAcceptsOnlyStandardLiterals)
{
    for (const char *text : {"127.1", "0x7f.0.0.1", "010.0.0.1", " 10.0.0.1", "10.0.0.1 ", "fe80::1%eth0", "[::1]", "mac"})
        EXPECT_FALSE(LocalNetwork::parseAddress(s(text)).has_value()) << text;
    EXPECT_EQ(LocalNetwork::parseAddress(s("10.0.0.1"))->kind, Host::Kind::IPv4);
    // parseAddress leaves a mapped address as IPv6, whereas Host::fromAddress in the next test
    // turns it into IPv4.
    EXPECT_EQ(LocalNetwork::parseAddress(s("::ffff:10.0.0.1"))->kind, Host::Kind::IPv6);
}

// A dual-stack listener reports IPv4 peers as ::ffff:a.b.c.d; they are judged,
// shown and keyed as plain IPv4.
TEST(LocalNetwork, PeerAddressesAsSocketsReportThem)
{
    struct PeerCase {
        const char *address;
        Host::Kind kind;
        const char *text;
        bool local;
    };
    // The text column also fixes the spelling: FE80:0:0:0:0:0:0:1 must be shown as fe80::1, so
    // that one peer does not appear under two texts.
    const std::vector<PeerCase> table = {
        {"::ffff:192.168.1.20", Host::Kind::IPv4, "192.168.1.20", true},
        {"::ffff:8.8.8.8", Host::Kind::IPv4, "8.8.8.8", false},
        {"192.168.1.20", Host::Kind::IPv4, "192.168.1.20", true},
        {"::1", Host::Kind::IPv6, "::1", true},
        {"::", Host::Kind::IPv6, "::", false},
        {"::192.168.1.20", Host::Kind::IPv6, "::192.168.1.20", false},
        {"2001:db8::1", Host::Kind::IPv6, "2001:db8::1", false},
        {"FE80:0:0:0:0:0:0:1", Host::Kind::IPv6, "fe80::1", true},
    };
    for (const PeerCase &c : table) {
        const Host host = Host::fromAddress(QHostAddress(s(c.address)));
        EXPECT_EQ(host.kind, c.kind) << c.address;
        EXPECT_EQ(host.text(), s(c.text)) << c.address;
        EXPECT_EQ(LocalNetwork::isLocal(host), c.local) << c.address;
    }

    QHostAddress scoped(s("fe80::1"));
    // Qt keeps the zone apart from the address; text() has to join them again, and the zone must
    // not change the verdict.
    scoped.setScopeId(s("eth0"));
    EXPECT_EQ(Host::fromAddress(scoped).text(), s("fe80::1%eth0"));
    EXPECT_TRUE(LocalNetwork::isLocal(Host::fromAddress(scoped)));

    // A null address, as an unconnected socket reports, becomes a Host of kind Name and is not
    // local.
    const Host none = Host::fromAddress(QHostAddress());
    EXPECT_EQ(none.kind, Host::Kind::Name);
    EXPECT_FALSE(LocalNetwork::isLocal(none));
}
