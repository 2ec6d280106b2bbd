#include "korvo/url/url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvo::url::HostKind;
using korvo::url::parse;
using korvo::url::Url;

// One parse: either the serialized URL or the failure description.
struct Case {
  const char* input;
  const char* base;  // nullptr: parsed without a base
  const char* expected;  // the href, or "!" followed by the failure description
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << "input=\"" << c.input << "\" base=" << (c.base ? c.base : "(none)");
}

std::string run(const char* input, const char* base) {
  std::optional<Url> base_url;
  if (base) {
    auto b = parse(base);
    if (!b) return "bad base: " + b.error();
    base_url = *b;
  }
  auto r = parse(input, base_url ? &*base_url : nullptr);
  return r ? r->href() : "!" + r.error();
}

class Parse : public ::testing::TestWithParam<Case> {};

TEST_P(Parse, GivesStandardResult) {
  const Case& c = GetParam();
  EXPECT_EQ(run(c.input, c.base), c.expected);
}

// Serializing and parsing again is stable (checked for the cases that parse).
class Reparse : public ::testing::TestWithParam<Case> {};

TEST_P(Reparse, HrefParsesToItself) {
  const Case& c = GetParam();
  std::string href = run(c.input, c.base);
  EXPECT_EQ(run(href.c_str(), nullptr), href);
}

constexpr const char* kBase = "http://example.org/foo/bar";

const Case kGeneral[] = {
    {"http://example\t.\norg", kBase, "http://example.org/"},
    {"http://user:pass@foo:21/bar;par?b#c", kBase, "http://user:pass@foo:21/bar;par?b#c"},
    {"http:foo.com", kBase, "http://example.org/foo/foo.com"},
    {"\t   :foo.com   \n", kBase, "http://example.org/foo/:foo.com"},
    {"a:\t foo.com", kBase, "a: foo.com"},
    {"http://f:21/ b ? d # e ", kBase, "http://f:21/%20b%20?%20d%20#%20e"},
    {"", kBase, "http://example.org/foo/bar"},
    {"  \t", kBase, "http://example.org/foo/bar"},
    {"#", kBase, "http://example.org/foo/bar#"},
    {"?", kBase, "http://example.org/foo/bar?"},
    {"::23", kBase, "http://example.org/foo/::23"},
    {"http:", kBase, "http://example.org/foo/bar"},
    {"\\x\\hello", kBase, "http://example.org/x/hello"},
    {"\\\\x\\hello", kBase, "http://x/hello"},
    {"//foo/bar", kBase, "http://foo/bar"},
    {"foo://", kBase, "foo://"},
    {"http://&a:foo(b]c@d:2/", kBase, "http://&a:foo(b%5Dc@d:2/"},
    {"http://::@c@d:2", kBase, "http://:%3A%40c@d:2/"},
    {"http:\\\\a\\b:c\\d@foo.com\\", kBase, "http://a/b:c/d@foo.com/"},
    {"foo:////://///", kBase, "foo:////://///"},
    {"c:/foo", kBase, "c:/foo"},
    {"http://foo/path;a??e#f#g", kBase, "http://foo/path;a??e#f#g"},
    // Relative references and dot segments.
    {"..", "http://example.com/a/b/c", "http://example.com/a/"},
    {"../../../../x", "http://example.com/a/b/c", "http://example.com/x"},
    {"?q", "http://example.com/a?b#c", "http://example.com/a?q"},
    {"#f", "http://example.com/a?b#c", "http://example.com/a?b#f"},
    {"//h/p", "https://x/", "https://h/p"},
    {"http://example.com/foo/%2e", nullptr, "http://example.com/foo/"},
    {"http://example.com/foo/%2e%2", nullptr, "http://example.com/foo/%2e%2"},
    {"http://example.com/foo/.%2E/bar", nullptr, "http://example.com/bar"},
    {"http://example.com////../..", nullptr, "http://example.com//"},
    {"http://example.com/foo/bar//..", nullptr, "http://example.com/foo/bar/"},
    {"x", "mailto:a@b", "!relative URL with a cannot-be-a-base base"},
    {"#x", "mailto:a@b", "mailto:a@b#x"},
    // Percent-encoding of path, query, fragment and user info.
    {"http://example.com/你好你好", nullptr, "http://example.com/%E4%BD%A0%E5%A5%BD%E4%BD%A0%E5%A5%BD"},
    {"http://example.com/foo\t\xC2\x91%91", nullptr, "http://example.com/foo%C2%91%91"},
    {"http://example.com/^{}`|\"<>", nullptr, "http://example.com/%5E%7B%7D%60|%22%3C%3E"},
    {"http://example.com/?'\"`", nullptr, "http://example.com/?%27%22`"},
    {"sc://x/?'", nullptr, "sc://x/?'"},
    {"http://example.com/#`\" <>{", nullptr, "http://example.com/#%60%22%20%3C%3E{"},
    {"http://a b:c;d@x/", nullptr, "http://a%20b:c%3Bd@x/"},
    {"http://:@x/", nullptr, "http://x/"},
    // Opaque paths and non-special schemes.
    {"data:text/html,test #test", nullptr, "data:text/html,test%20#test"},
    {"mailto:Ab@X.com?s", nullptr, "mailto:Ab@X.com?s"},
    {"sc://faß.ExAmPlE/", nullptr, "sc://fa%C3%9F.ExAmPlE/"},
    {"sc://a%b/", nullptr, "sc://a%b/"},
    {"sc://a<b/", nullptr, "!invalid domain character"},
    {"sc:// /", nullptr, "!invalid domain character"},
    {"sc://@/", nullptr, "!empty host"},
    {"sc://:80/", nullptr, "!empty host"},
    {"web+demo:/.//not-a-host/", nullptr, "web+demo:/.//not-a-host/"},
    {"web+demo:/path/..//not-a-host/", nullptr, "web+demo:/.//not-a-host/"},
    {"path", "non-spec:/..//p", "non-spec:/.//path"},
    {"non-special://test:@test/x", nullptr, "non-special://test@test/x"},
    {"gopher://foo:70/", nullptr, "gopher://foo:70/"},
    {"sc://?", nullptr, "sc://?"},
    {"x", "sc://\xC3\xB1", "sc://%C3%B1/x"},
    {"////", "sc://x/", "sc:////"},
    {"tag:joe@example.org,2001:foo/bar", nullptr, "tag:joe@example.org,2001:foo/bar"},
    // Ports.
    {"http://f:00000000000000000000080/c", kBase, "http://f/c"},
    {"http://f:0/c", kBase, "http://f:0/c"},
    {"http://f:/c", kBase, "http://f/c"},
    {"http://f:65535/", nullptr, "http://f:65535/"},
    {"http://f:65536/", nullptr, "!invalid port number"},
    {"http://f:999999/c", kBase, "!invalid port number"},
    {"http://f:b/c", kBase, "!invalid port number"},
    {"http://f: 21 / b ? d # e ", kBase, "!invalid port number"},
    {"https://h:443/", nullptr, "https://h/"},
    {"ws://h:80/", nullptr, "ws://h/"},
    {"wss://h:443/", nullptr, "wss://h/"},
    {"ftp://h:21/", nullptr, "ftp://h/"},
    {"sc://h:80/", nullptr, "sc://h:80/"},
    {"http://h:443/", nullptr, "http://h:443/"},
    // Missing hosts and relative input without a base.
    {"https://", nullptr, "!empty host"},
    {"ws:", kBase, "!empty host"},
    {"http:", nullptr, "!empty host"},
    {"http://:80/", nullptr, "!empty host"},
    {"http://@/www.example.com", nullptr, "!empty host"},
    {"http://user@/www.example.com", nullptr, "!empty host"},
    {"", nullptr, "!relative URL without a base"},
    {"/opt/repo", nullptr, "!relative URL without a base"},
    {"host/packages/x", nullptr, "!relative URL without a base"},
    {"C:\\", nullptr, "c:\\"},
    // Domains, forbidden characters and IDNA.
    {"HTTP://HOST/SDK/", nullptr, "http://host/SDK/"},
    {"http://a b/", nullptr, "!invalid domain character"},
    {"http://a<b/", nullptr, "!invalid domain character"},
    {"http://%zz/", nullptr, "!invalid domain character"},
    {"http://a%00b/", nullptr, "!invalid domain character"},
    {"http://%ef%bc%85%ef%bc%94%ef%bc%91.com", nullptr, "!invalid domain character"},
    {"http://a..b/", nullptr, "http://a..b/"},
    {"http://www.foo\xE3\x80\x82" "bar.com", nullptr, "http://www.foo.bar.com/"},
    {"http://Ｇｏ.com", nullptr, "http://go.com/"},
    {"http://你好你好", nullptr, "http://xn--6qqa088eba/"},
    {"https://faß.ExAmPlE/", nullptr, "https://xn--fa-hia.example/"},
    {"http://bücher.de/", nullptr, "http://xn--bcher-kva.de/"},
    {"http://XN--BCHER-KVA.de/", nullptr, "http://xn--bcher-kva.de/"},
    {"http://xn--/", nullptr, "!invalid international domain name"},
    {"http://%C2%AD/", nullptr, "!invalid international domain name"},
    {"http://%FF.com/", nullptr, "!invalid international domain name"},
    // UTS #46 as the URL Standard asks for it: symbols and emoji that IDNA2008 refuses,
    // no STD3 rules, no hyphen or DNS length checks.
    {"http://%e2%98%83", nullptr, "http://xn--n3h/"},
    {"http://\u2603.net/", nullptr, "http://xn--n3h.net/"},
    {"https://\U0001F4A9.la/", nullptr, "https://xn--ls8h.la/"},
    {"http://\u2260/", nullptr, "http://xn--1ch/"},
    {"http://a\u2020--/", nullptr, "http://xn--a---kp0a/"},
    {"http://-x.\u00DF/", nullptr, "http://-x.xn--zca/"},
    {"http://x..\u00DF/", nullptr, "http://x..xn--zca/"},
    {"http://a\u00ADb/", nullptr, "http://ab/"},
    {"http://x01234567890123456789012345678901234567890123456789012345678901\u2020/", nullptr,
     "http://xn--x01234567890123456789012345678901234567890123456789012345678901-6963b/"},
    {"http://\u064A./", nullptr, "http://xn--mhb./"},
    // "xn--" labels: kept as written once they decode to a valid label.
    {"http://xn--n3h/", nullptr, "http://xn--n3h/"},
    {"http://XN--N3H.example/", nullptr, "http://xn--n3h.example/"},
    {"http://xn--zca.\u00DF/", nullptr, "http://xn--zca.xn--zca/"},
    {"http://xn--ls8h.la/", nullptr, "http://xn--ls8h.la/"},
    // Percent-encoded non-ASCII hosts are decoded before the mapping.
    {"http://b%C3%BCcher.de/", nullptr, "http://xn--bcher-kva.de/"},
    {"http://%F0%9F%92%A9.la/", nullptr, "http://xn--ls8h.la/"},
    {"http://%E2%80%8D.example/", nullptr, "!invalid international domain name"},
    // Still refused: joiner and bidi violations, forbidden code points, broken Punycode.
    {"http://\u200D.example/", nullptr, "!invalid international domain name"},
    {"http://xn--1ug.example/", nullptr, "!invalid international domain name"},
    {"http://\u064Aa/", nullptr, "!invalid international domain name"},
    {"http://\u064A.1/", nullptr, "!invalid international domain name"},
    {"http://xn--mhb.1/", nullptr, "!invalid international domain name"},
    {"http://\uFFFD.com/", nullptr, "!invalid international domain name"},
    {"http://xn--zn7c.com/", nullptr, "!invalid international domain name"},
    {"http://xn--a.\u00DF/", nullptr, "!invalid international domain name"},
    {"http://xn--ls8h=/", nullptr, "!invalid international domain name"},
    {"http://\u2603<x/", nullptr, "!invalid domain character"},
    // IPv4 in its decimal, octal, hexadecimal and short forms.
    {"http://192.168.0.1/", nullptr, "http://192.168.0.1/"},
    {"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
    {"http://0300.0250.0.01/", nullptr, "http://192.168.0.1/"},
    {"http://192.0x00A80001/", nullptr, "http://192.168.0.1/"},
    {"http://4294967295/", nullptr, "http://255.255.255.255/"},
    {"http://0xffffffff/", nullptr, "http://255.255.255.255/"},
    {"http://1.2.3.4./", nullptr, "http://1.2.3.4/"},
    {"http://0x/", nullptr, "http://0.0.0.0/"},
    {"http://%30%78%63%30%2e%30%32%35%30.01", nullptr, "http://192.168.0.1/"},
    {"http://09.com/", nullptr, "http://09.com/"},
    {"http://4294967296/", nullptr, "!invalid IPv4 address"},
    {"http://0xffffffff1/", nullptr, "!invalid IPv4 address"},
    {"http://256.256.256.256/", nullptr, "!invalid IPv4 address"},
    {"http://1.2.3.4.5/", nullptr, "!invalid IPv4 address"},
    {"http://1.2.3.09/", nullptr, "!invalid IPv4 address"},
    {"http://foo.09/", nullptr, "!invalid IPv4 address"},
    {"http://foo.0x4/", nullptr, "!invalid IPv4 address"},
    {"http://0..0x300/", nullptr, "!invalid IPv4 address"},
    {"http://1.2.3.4.5.com/", nullptr, "http://1.2.3.4.5.com/"},
    {"http://0X7F.0.0.0X7G/", nullptr, "http://0x7f.0.0.0x7g/"},
    // IPv6.
    {"http://[::]/", nullptr, "http://[::]/"},
    {"http://[0:0:0:0:0:0:0:1]/", nullptr, "http://[::1]/"},
    {"http://[1:0::]/", nullptr, "http://[1::]/"},
    {"http://[1:0:0:2::3:0]/", nullptr, "http://[1::2:0:0:3:0]/"},
    {"http://[2001:DB8:0:0:1:0:0:1]:80/", nullptr, "http://[2001:db8::1:0:0:1]/"},
    {"http://[0:0:0:0:0:0:13.1.68.3]/", nullptr, "http://[::d01:4403]/"},
    {"http://[::ffff:192.168.0.1]/", nullptr, "http://[::ffff:c0a8:1]/"},
    {"sc://[1:2::3]:8/", nullptr, "sc://[1:2::3]:8/"},
    {"http://[::1/", nullptr, "!invalid IPv6 address"},
    {"http://[]/", nullptr, "!invalid IPv6 address"},
    {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, "!invalid IPv6 address"},
    {"http://[1:2:3:4:5:6:7]/", nullptr, "!invalid IPv6 address"},
    {"http://[0::0::0]/", nullptr, "!invalid IPv6 address"},
    {"http://[:1]/", nullptr, "!invalid IPv6 address"},
    {"http://[1:]/", nullptr, "!invalid IPv6 address"},
    {"http://[12345::]/", nullptr, "!invalid IPv6 address"},
    {"http://[www.example.com]/", nullptr, "!invalid IPv6 address"},
    {"http://[::1.2.3.]/", nullptr, "!invalid IPv6 address"},
    {"http://[::1.2.3.04]/", nullptr, "!invalid IPv6 address"},
    {"http://[::1.2.3.256]/", nullptr, "!invalid IPv6 address"},
    {"http://[::1.2.3.4x]/", nullptr, "!invalid IPv6 address"},
    {"http://[1:2:3:4:5:6:7:1.2.3.4]/", nullptr, "!invalid IPv6 address"},
    // file: URLs, localhost and drive letters.
    {"file://localhost", nullptr, "file:///"},
    {"file://LOCALHOST/x", nullptr, "file:///x"},
    {"file:///C:/sdk/", nullptr, "file:///C:/sdk/"},
    {"file:/C|/x", nullptr, "file:///C:/x"},
    {"file://C|/x", nullptr, "file:///C:/x"},
    {"file:///C:/../..", nullptr, "file:///C:/"},
    {"file:/.//p", nullptr, "file:////p"},
    {"file://server/share/tv", nullptr, "file://server/share/tv"},
    {"file:c:\\foo\\bar.html", "file:///tmp/mock/path", "file:///c:/foo/bar.html"},
    {"  File:c|////foo\\bar.html", "file:///tmp/mock/path", "file:///c:////foo/bar.html"},
    {"/c:/foo/bar", "file:///c:/baz/qux", "file:///c:/foo/bar"},
    {"/foo", "file:///c:/baz/qux", "file:///c:/foo"},
    {"..", "file:///C:/", "file:///C:/"},
    {"x", "file:///a/b", "file:///a/x"},
    {"file:...", "http://www.example.com/test", "file:///..."},
    {"\\\\server\\file", "file:///tmp/mock/path", "file://server/file"},
    {"//", "file:///tmp/mock/path", "file:///"},
    {"file:test", "file:///tmp/mock/path", "file:///tmp/mock/test"},
    {"file://test", nullptr, "file://test/"},
    {"file://a%20b/", nullptr, "!invalid domain character"},
};

INSTANTIATE_TEST_SUITE_P(Standard, Parse, ::testing::ValuesIn(kGeneral));

std::vector<Case> parsing_cases() {
  std::vector<Case> out;
  for (const Case& c : kGeneral)
    if (c.expected[0] != '!') out.push_back(c);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Standard, Reparse, ::testing::ValuesIn(parsing_cases()));

// The parts that callers read: scheme, host for a resolver, and port with its default.
struct Parts {
  const char* input;
  const char* scheme;
  HostKind kind;
  const char* hostname;
  int port;          // written port, -1 when none
  int port_or_default;  // -1 when the scheme has none
  const char* pathname;
};

class Components : public ::testing::TestWithParam<Parts> {};

TEST_P(Components, AreReported) {
  const Parts& p = GetParam();
  auto r = parse(p.input);
  ASSERT_TRUE(r) << p.input << ": " << r.error();
  EXPECT_EQ(r->scheme, p.scheme) << p.input;
  EXPECT_EQ(r->host_kind, p.kind) << p.input;
  EXPECT_EQ(r->hostname(), p.hostname) << p.input;
  EXPECT_EQ(r->port ? *r->port : -1, p.port) << p.input;
  auto d = r->port_or_default();
  EXPECT_EQ(d ? *d : -1, p.port_or_default) << p.input;
  EXPECT_EQ(r->pathname(), p.pathname) << p.input;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Components,
    ::testing::Values(Parts{"http://h:8080/a", "http", HostKind::domain, "h", 8080, 8080, "/a"},
                      Parts{"HTTPS://H/", "https", HostKind::domain, "h", -1, 443, "/"},
                      Parts{"http://[::1]:81/", "http", HostKind::ipv6, "::1", 81, 81, "/"},
                      Parts{"http://10.0.0.1", "http", HostKind::ipv4, "10.0.0.1", -1, 80, "/"},
                      Parts{"file:///C:/sdk/", "file", HostKind::empty, "", -1, -1, "/C:/sdk/"},
                      Parts{"C:\\repo\\tv.zip", "c", HostKind::none, "", -1, -1, "\\repo\\tv.zip"},
                      Parts{"sc://Host:21/", "sc", HostKind::opaque, "Host", 21, 21, "/"},
                      Parts{"ftp://x/", "ftp", HostKind::domain, "x", -1, 21, "/"}));

TEST(Url, UsernameAndPasswordAreKeptApart) {
  auto r = parse("https://us%65r:p@ss:w@host/");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->username, "us%65r");
  EXPECT_EQ(r->password, "p%40ss%3Aw");
  EXPECT_EQ(r->host, "host");
}

TEST(Url, InputWithNulBytesIsHandledByLength) {
  std::string input("http://x/a\0b", 12);
  auto r = parse(input);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->href(), "http://x/a%00b");
}

}  // namespace
