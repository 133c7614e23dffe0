// The update service: minisign signatures made with the minisign tool at test
// time, versions, the update manifest, the install step, and the whole path
// against an HTTPS server on loopback whose throwaway certificate authority
// only this test trusts.
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "support.hpp"
#include "fw.hpp"
#include "updater/updater.hpp"

namespace fs = std::filesystem;
namespace up = fw::update;
using json = nlohmann::json;

namespace {

// A path that cannot be opened gives an empty string and no error. `Material` leans on this: if
// key making failed, `pub_a` comes back empty, and the tests check for that before they use a key.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// The ASSERT returns from `sh` alone, not from its caller. After a failed command the `Material`
// constructor therefore runs on with the failure recorded, and the tests need their own check that
// the keys exist.
void sh(const std::string& cmd) {
  int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
  ASSERT_EQ(rc, 0) << cmd;
}

// libsodium's encoded length counts a closing NUL, which the last resize drops. Three input bytes
// give a buffer of 5 and a result of 4 characters.
std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// The decoded bytes are never longer than the text, so a buffer of the text's size is enough;
// `len` then cuts it to what was really decoded. The result is raw bytes and may hold NULs.
std::string unbase64(std::string_view text) {
  std::string out(text.size(), '\0');
  size_t len = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr, &len,
                    nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(len);
  return out;
}

// getline drops each newline and yields no extra entry for a closing one, so "a\nb\n" gives two
// entries. `join_lines` puts a newline after every entry, and a text that ends in a newline
// survives the round trip unchanged.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string l; std::getline(ss, l);) out.push_back(l);
  return out;
}

std::string join_lines(const std::vector<std::string>& l) {
  std::string s;
  for (const auto& x : l) s += x + "\n";
  return s;
}

// The signature file with the key id inside its signature line replaced.
std::string with_key_id(const std::string& minisig, std::string_view key_id) {
  auto l = lines(minisig);
  std::string raw = unbase64(l[1]);
  // The decoded line is 74 bytes: 2 for the algorithm, 8 for the key id, 64 for the signature.
  // Only bytes 2 to 9 change, so the id comparison and the signature check can be made to
  // disagree.
  raw.replace(2, 8, key_id);
  l[1] = base64(raw);
  return join_lines(l);
}

using test::TempDir;

// The public key line decodes to 42 bytes: 2 for the algorithm, 8 for the id and 32 for the key.
// The id sits at the same offset as in a signature line, so the result can go straight into
// `with_key_id`.
std::string key_id_of(const std::string& pubkey_file) { return unbase64(lines(pubkey_file)[1]).substr(2, 8); }


// Two throwaway signing keys, a certificate authority and a server
// certificate for 127.0.0.1 only; made once for the whole suite.
struct Material {
  // Owns every file below. It goes away with the `Material` object, so the paths hold until the
  // test program ends.
  TempDir dir;
  // The text of the two public key files, not their paths; empty when minisign could not make
  // them.
  std::string pub_a, pub_b;
  fs::path key_a, key_b, ca, server_cert, server_key;
  fs::path artefact;   // the new program (a copy of /bin/false, padded over several pieces)
  // The same bytes as the file at `artefact`, kept in memory so that tests can serve, alter and
  // compare them without reading it again.
  std::string artefact_bytes;

  Material() {
    const fs::path& d = dir.path;
    // -W makes keys without a password; otherwise minisign would stop and ask for one here and
    // again at each signing.
    for (const char* name : {"a", "b"})
      sh("minisign -G -W -p " + (d / name).string() + ".pub -s " + (d / name).string() + ".key");
    pub_a = read_file(d / "a.pub");
    pub_b = read_file(d / "b.pub");
    key_a = d / "a.key";
    key_b = d / "b.key";
    ca = d / "ca.pem";
    server_cert = d / "server.pem";
    server_key = d / "server.key";
    std::string ossl = "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes ";
    sh(ossl + "-x509 -days 2 -subj /CN=velmora-test-ca -keyout " + (d / "ca.key").string() + " -out " + ca.string() +
       " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign");
    // Without -x509 this writes a signing request, not a certificate. The authority made above
    // turns it into one two steps later, so that authority's key and certificate must exist first.
    sh(ossl + "-subj /CN=127.0.0.1 -keyout " + server_key.string() + " -out " + (d / "server.csr").string());
    write_file(d / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    sh("openssl x509 -req -days 2 -in " + (d / "server.csr").string() + " -CA " + ca.string() + " -CAkey " +
       (d / "ca.key").string() + " -CAcreateserial -extfile " + (d / "ext.cnf").string() + " -out " +
       server_cert.string());
    artefact = d / "korvelle-new";
    // Bytes after the end of an ELF program do not stop it from running, so the padded copy still
    // exits with 1. The extra 100000 bytes make the download large enough to arrive in several
    // pieces.
    artefact_bytes = read_file("/bin/false") + std::string(100000, 'x');
    write_file(artefact, artefact_bytes);
  }

  // Signs `file` with key a (or b), prehashed unless `legacy`.
  std::string sign(const fs::path& file, bool legacy = false, bool with_b = false) const {
    // The signature lands beside the signed file. Callers that look at what is left in a folder
    // must therefore sign a copy kept elsewhere.
    fs::path sig = file.string() + ".minisig";
    // One file may be signed several times in a row, so the previous signature is cleared first.
    // Removing a file that is not there is no error.
    fs::remove(sig);
    std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " + (with_b ? key_b : key_a).string() +
                      " -m " + file.string() + " -x " + sig.string() + " -t 'velmora test update'";
    // A failed signing gives an empty string and records no test failure; callers assert that the
    // result is not empty.
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) return {};
    return read_file(sig);
  }
};

// Built on the first call and shared from then on, because making keys and certificates means
// running several outside programs. Tests must leave the shared files as they found them.
Material& material() {
  static Material m;
  return m;
}

// Dereferences the parse result directly, so `pub_a` must hold a valid key. Tests assert that the
// key text is not empty before they come here.
up::PublicKey key_a() { return *up::parse_public_key(material().pub_a); }

}  // namespace

// --- signatures -----------------------------------------------------------------

TEST(Minisign, OnlyTheGenuineSignatureVerifies) {
  Material& m = material();
  ASSERT_FALSE(m.pub_a.empty()) << "minisign is needed to make the test keys";
  TempDir d;
  fs::path file = d.path / "update.bin";
  write_file(file, m.artefact_bytes);
  // Each call overwrites the same .minisig file, but `sign` returns the text, so all three
  // signatures stay usable. The file must still hold the genuine bytes at this point.
  const std::string ed = m.sign(file), legacy = m.sign(file, true), other = m.sign(file, false, true);
  ASSERT_FALSE(ed.empty() || legacy.empty() || other.empty());
  auto edited_comment = [](std::string sig) {
    auto l = lines(sig);
    l[2] += " version:9.9.9";
    return join_lines(l);
  };
  std::string flipped = m.artefact_bytes;
  // XOR with 1 always changes the byte, whatever it was, and the length stays the same, so only
  // the content can give the change away.
  flipped[flipped.size() / 2] ^= 0x01;

  struct Case {
    const char* name;
    std::string signature;
    std::string content;
    std::string error;  // empty: verifies
  };
  const std::string bad_file = "更新文件的签名校验失败", bad_comment = "更新签名的可信注释校验失败",
                    wrong_key = "更新签名不是用内置公钥签的（密钥编号不符）";
  // The rows tell the checks apart. A signature by key b carries b's id and stops at the id
  // comparison. With a's id written in, it passes that and fails on the file signature instead. A
  // genuine signature under b's id is refused although its signature bytes are right.
  const Case cases[] = {
      {"prehashed", ed, m.artefact_bytes, ""},
      {"legacy", legacy, m.artefact_bytes, ""},
      {"prehashed, signature given as base64 of the file", base64(ed), m.artefact_bytes, ""},
      {"prehashed, one byte flipped", ed, flipped, bad_file},
      {"legacy, one byte flipped", legacy, flipped, bad_file},
      {"prehashed, one byte more", ed, m.artefact_bytes + "x", bad_file},
      {"another key's signature", other, m.artefact_bytes, wrong_key},
      {"another key's signature under our key id", with_key_id(other, key_id_of(m.pub_a)), m.artefact_bytes, bad_file},
      {"our signature under another key id", with_key_id(ed, key_id_of(m.pub_b)), m.artefact_bytes, wrong_key},
      {"trusted comment edited", edited_comment(ed), m.artefact_bytes, bad_comment},
      {"trusted comment edited, legacy", edited_comment(legacy), m.artefact_bytes, bad_comment},
  };
  // The file is rewritten for every row because the rows differ in content. Each signature must
  // parse, even the altered ones, so any expected error comes from `verify_file`. Success is
  // mapped to the empty string that the table uses for it.
  for (const auto& c : cases) {
    write_file(file, c.content);
    auto sig = up::parse_signature(c.signature);
    ASSERT_TRUE(sig) << c.name << ": " << sig.error();
    auto r = up::verify_file(key_a(), *sig, file);
    EXPECT_EQ(r ? std::string() : r.error(), c.error) << c.name;
  }
}

TEST(Minisign, KeyFormsAndMalformedInput) {
  Material& m = material();
  // The second line of a minisign key file is the key itself; the first is only a comment.
  const std::string key_line = lines(m.pub_a)[1];
  const std::string config_form = base64(m.pub_a);
  // The key file's comment names the key's id without leading zeros, so its length varies with the key.
  EXPECT_EQ(config_form.size(), 4 * ((m.pub_a.size() + 2) / 3)) << "the configuration carries the whole key file in base64";
  auto want = up::parse_public_key(m.pub_a);
  ASSERT_TRUE(want);
  // The same key must come out of all three spellings: the whole file in base64, the key line
  // alone, and the file as plain text.
  for (const std::string& form : {config_form, key_line, m.pub_a}) {
    auto k = up::parse_public_key(form);
    ASSERT_TRUE(k) << form;
    EXPECT_EQ(k->key, want->key);
    EXPECT_EQ(k->key_id, want->key_id);
  }
  // The key line cut to 40 characters decodes to 30 bytes where 42 are needed. The last entry has
  // a proper comment line and the full 2 + 40 = 42 bytes, so only its algorithm letters can get it
  // refused.
  for (const std::string& bad : {std::string(), std::string("not a key"), key_line.substr(0, 40),
                                 base64("untrusted comment: x\n" + base64("Xx" + std::string(40, 'k')) + "\n")})
    EXPECT_FALSE(up::parse_public_key(bad)) << bad;

  TempDir d;
  fs::path file = d.path / "f";
  write_file(file, "payload");
  const std::string good = m.sign(file);
  auto l = lines(good);
  auto raw_sig = unbase64(l[1]);
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::string malformed = "更新签名格式无效";
  // Each row breaks one thing in a good signature. The signature line cut to 60 characters decodes
  // to 45 bytes where 74 are needed, and the global one cut to 40 gives 30 where 64 are needed.
  // The last row keeps the full 74 bytes and changes just the two algorithm letters, so it gets an
  // error of its own.
  const Case cases[] = {
      {"empty", "", malformed},
      {"not base64 and no comment line", "%%%", malformed},
      {"three lines", join_lines({l[0], l[1], l[2]}), malformed},
      {"trusted comment line missing its prefix", join_lines({l[0], l[1], "comment: x", l[3]}), malformed},
      {"signature line cut short", join_lines({l[0], l[1].substr(0, 60), l[2], l[3]}), malformed},
      {"global signature cut short", join_lines({l[0], l[1], l[2], l[3].substr(0, 40)}), malformed},
      {"unknown algorithm", join_lines({l[0], base64("Xd" + raw_sig.substr(2)), l[2], l[3]}), "更新签名的算法不受支持"},
  };
  for (const auto& c : cases) {
    auto s = up::parse_signature(c.text);
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error(), c.error) << c.name;
  }
  auto crlf = good;
  // The insert moves the newline from `at` to `at + 1`, so the search must go on from `at + 2`; a
  // smaller step would find the same newline for ever. In "a\nb" it is found at 1, sits at 2 after
  // the insert, and the search resumes at 3.
  for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, "\r");
  auto s = up::parse_signature(crlf);
  ASSERT_TRUE(s) << "line ends written on Windows";
  EXPECT_TRUE(up::verify_file(key_a(), *s, file));
}

// --- versions and the manifest ----------------------------------------------------

TEST(UpdateVersion, ComparisonTable) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // The rows cover the semantic versioning order. Numbers compare as numbers, so 2.1.10 is above
  // 2.1.9 and beta.2 below beta.11. A pre-release is below its release, a numeric part is below a
  // word, and a longer pre-release is above its own prefix. A leading v and the build part after +
  // make no difference.
  const Case cases[] = {
      {"2.1.1", "2.1.1", 0},        {"2.1.1", "2.1.2", -1},       {"2.1.10", "2.1.9", 1},
      {"2.2.0", "2.1.99", 1},       {"10.0.0", "9.9.9", 1},       {"v2.2.0", "2.2.0", 0},
      {"2.2.0-beta.1", "2.2.0", -1}, {"2.2.0-alpha", "2.2.0-beta", -1}, {"2.2.0-beta.2", "2.2.0-beta.11", -1},
      {"2.2.0-1", "2.2.0-alpha", -1}, {"2.2.0-beta", "2.2.0-beta.1", -1}, {"2.2.0+build.5", "2.2.0", 0},
      {"2.2.0-rc.1", "2.1.1", 1},
  };
  // Both directions are checked, so `compare` has to be antisymmetric and return exactly -1, 0 or
  // 1, not just a value of the right sign.
  for (const auto& c : cases) {
    auto a = fw::SemVer::parse(c.a), b = fw::SemVer::parse(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(compare(*a, *b), c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(compare(*b, *a), -c.want) << c.b << " vs " << c.a;
  }
  // All three numbers are required, without leading zeros, and a hyphen must be followed by a
  // pre-release part.
  for (const char* bad : {"", "2", "2.1", "2.1.x", "02.1.1", "2.1.1-", "2.1.1.1", "latest"})
    EXPECT_FALSE(fw::SemVer::parse(bad)) << bad;
}

TEST(UpdateManifest, ParsingAndOffer) {
  const auto current = *fw::SemVer::parse("2.1.1");
  const std::string key = up::platform_key();
  // The manifest lists this build's platform and a second one, so `evaluate` has to choose by
  // `key`. The signature is a mere placeholder: `evaluate` asks only that it is not empty, and
  // checking it is left to the install step.
  auto manifest_text = [&](const char* version, json extra = json::object()) {
    json m = {{"version", version},
              {"notes", "修复若干问题"},
              {"pub_date", "2025-03-01T08:00:00Z"},
              {"platforms",
               {{key, {{"url", "https://dl.example.invalid/korvelle-" + std::string(version)}, {"signature", "c2ln"}}},
                {"windows-x86_64", {{"url", "https://dl.example.invalid/setup.exe"}, {"signature", "c2ln"}}}}}};
    m.update(extra);
    return m.dump();
  };
  // A newer version for this platform is offered with what the page shows.
  auto m = up::parse_manifest(manifest_text("v2.2.0"));
  ASSERT_TRUE(m) << m.error();
  auto offer = up::evaluate(*m, current, key);
  // There are two layers to test. The outer one is empty on an error, the inner one when there is
  // simply nothing newer to offer.
  ASSERT_TRUE(offer && *offer);
  // The leading v is gone from the version the page shows, while `rawJson` keeps the manifest as
  // it was served. The URL is taken over as written too, so it still contains "v2.2.0".
  EXPECT_EQ(up::offer_json(**offer, 7),
            (json{{"rid", 7},
                  {"currentVersion", "2.1.1"},
                  {"version", "2.2.0"},
                  {"date", "2025-03-01T08:00:00Z"},
                  {"body", "修复若干问题"},
                  {"rawJson", json::parse(manifest_text("v2.2.0"))}}));
  EXPECT_EQ((*offer)->url, "https://dl.example.invalid/korvelle-v2.2.0");

  // The same, an older and a pre-release of the same version offer nothing.
  for (const char* v : {"2.1.1", "2.1.0", "2.1.1-rc.1", "1.9.9"}) {
    auto same = up::parse_manifest(manifest_text(v));
    ASSERT_TRUE(same) << v;
    auto r = up::evaluate(*same, current, key);
    ASSERT_TRUE(r) << v;
    EXPECT_FALSE(*r) << v;
  }
  // Notes and date are optional.
  auto bare = up::parse_manifest(R"({"version":"3.0.0","platforms":{")" + key +
                                 R"(":{"url":"https://x.invalid/a","signature":"s"}}})");
  ASSERT_TRUE(bare);
  auto bare_offer = up::evaluate(*bare, current, key);
  ASSERT_TRUE(bare_offer && *bare_offer);
  EXPECT_TRUE(up::offer_json(**bare_offer, 1)["date"].is_null());
  EXPECT_TRUE(up::offer_json(**bare_offer, 1)["body"].is_null());

  struct Bad {
    std::string text;
    std::string error;
  };
  // `parse_manifest` is not told the platform, so it judges the shape alone: an entry without a
  // signature is refused before anything asks which build it is for. Where a value is at fault,
  // the message quotes it, as with "two".
  const Bad bad_manifests[] = {
      {"not json", "更新清单不是 JSON 对象"},
      {"[1,2]", "更新清单不是 JSON 对象"},
      {R"({"platforms":{}})", "更新清单缺少版本号"},
      {R"({"version":"two","platforms":{}})", "更新清单的版本号无效：two"},
      {R"({"version":"2.2.0"})", "更新清单缺少 platforms"},
      {R"({"version":"2.2.0","notes":5,"platforms":{}})", "更新清单的 notes 不是文本"},
      {R"({"version":"2.2.0","platforms":{"linux-x86_64":{"url":"https://x.invalid/a"}}})",
       "更新清单中 linux-x86_64 的条目缺少 url 或 signature"},
  };
  for (const auto& b : bad_manifests) {
    auto r = up::parse_manifest(b.text);
    ASSERT_FALSE(r) << b.text;
    EXPECT_EQ(r.error(), b.error) << b.text;
  }
  // A newer version this build cannot use is an error, not silence.
  auto elsewhere = up::parse_manifest(R"({"version":"3.0.0","platforms":{"plan9-mips":{"url":"https://x.invalid/a","signature":"s"}}})");
  // This manifest and the two after it parse well and fail only in `evaluate`, which knows the
  // platform key. A missing platform, a plain http address and an empty signature are thus
  // reported only for a version that is newer than the current one.
  ASSERT_TRUE(elsewhere);
  auto none = up::evaluate(*elsewhere, current, key);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "更新清单中没有适用于 " + key + " 的版本");
  auto plain = up::parse_manifest(R"({"version":"3.0.0","platforms":{")" + key +
                                  R"(":{"url":"http://x.invalid/a","signature":"s"}}})");
  ASSERT_TRUE(plain);
  auto refused = up::evaluate(*plain, current, key);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "更新下载地址必须使用 https：http://x.invalid/a");
  auto unsigned_entry = up::parse_manifest(R"({"version":"3.0.0","platforms":{")" + key +
                                           R"(":{"url":"https://x.invalid/a","signature":""}}})");
  ASSERT_TRUE(unsigned_entry);
  auto no_signature = up::evaluate(*unsigned_entry, current, key);
  ASSERT_FALSE(no_signature);
  EXPECT_EQ(no_signature.error(), "更新清单中 " + key + " 的签名为空");
}

TEST(UpdateSettings, FromTheConfigurationEntry) {
  using ojson = nlohmann::ordered_json;
  const std::string pub = base64(material().pub_a);
  struct Case {
    ojson conf;
    std::string error;
  };
  // After the null entry, each row has one wrong value and otherwise usable ones, so the error can
  // come from that value alone. An endpoint list holding just an empty string counts as no
  // endpoint.
  const Case cases[] = {
      {ojson(), "未配置更新服务"},
      {{{"endpoints", {""}}, {"pubkey", pub}}, "未配置更新地址"},
      {{{"endpoints", {"http://updates.invalid/latest.json"}}, {"pubkey", pub}},
       "更新地址必须使用 https：http://updates.invalid/latest.json"},
      {{{"endpoints", {"https://updates.invalid/latest.json"}}, {"pubkey", ""}}, "未配置更新公钥"},
      {{{"endpoints", {"https://updates.invalid/latest.json"}}, {"pubkey", "bad"}}, "更新公钥无效"},
      {{{"endpoints", {"https://updates.invalid/latest.json"}}, {"pubkey", pub}, {"windows", {{"installMode", "loud"}}}},
       "未知的安装模式：loud"},
      {{{"endpoints", {"https://updates.invalid/latest.json"}}, {"pubkey", pub}, {"windows", {{"installMode", "passive"}}}},
       ""},
  };
  for (const auto& c : cases) {
    auto s = up::settings_from_config(c.conf);
    EXPECT_EQ(s ? std::string() : s.error(), c.error) << c.conf.dump();
    if (s) {
      EXPECT_EQ(s->endpoints, std::vector<std::string>{"https://updates.invalid/latest.json"});
      EXPECT_EQ(s->install_mode, "passive");
      EXPECT_TRUE(s->http.ca_file.empty()) << "nothing in the configuration names a certificate authority";
    }
  }
}

TEST(UpdateInstall, InstallerCommandLines) {
  using V = std::vector<std::string>;
  // `installer_command` only builds the argument list and starts nothing, so the Windows commands
  // can be checked on any host. For nsis the mode chooses /P, /S or no switch and /R is always
  // added; an msi file is handed to msiexec instead.
  EXPECT_EQ(up::installer_command("nsis", "passive", "C:\\t\\setup.exe"), (V{"C:\\t\\setup.exe", "/P", "/R"}));
  EXPECT_EQ(up::installer_command("nsis", "quiet", "s.exe"), (V{"s.exe", "/S", "/R"}));
  EXPECT_EQ(up::installer_command("nsis", "basicUi", "s.exe"), (V{"s.exe", "/R"}));
  EXPECT_EQ(up::installer_command("msi", "passive", "s.msi"),
            (V{"msiexec.exe", "/i", "s.msi", "/passive", "AUTOLAUNCHAPP=True"}));
}

TEST(UpdateInstall, StagedFileReplacesTheTargetInOneRename) {
  TempDir d;
  fs::path target = d.path / "korvelle";
  write_file(target, "old program");
  ::chmod(target.c_str(), 0750);
  // Directory order is unspecified, so the names are sorted before they are compared.
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d.path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  {
    // The inner block ends the life of `staged` without a commit; its destructor must remove the
    // half-written file, which the listing after the block confirms.
    auto staged = up::StagedFile::create(target);
    ASSERT_TRUE(staged) << staged.error();
    // A rename replaces a file in one step only within one file system, so the new file has to be
    // written in the target's own folder.
    EXPECT_EQ(staged->path().parent_path(), d.path) << "written beside the target";
    ASSERT_TRUE(staged->write(std::string_view("half of a new")));
    EXPECT_EQ(read_file(target), "old program") << "the target stays whole while the new file is written";
  }  // dropped without a commit
  EXPECT_EQ(entries(), std::vector<std::string>{"korvelle"});
  EXPECT_EQ(read_file(target), "old program");

  // A process that holds the old file open keeps reading the old bytes.
  std::ifstream held(target, std::ios::binary);
  auto staged = up::StagedFile::create(target);
  ASSERT_TRUE(staged);
  ASSERT_TRUE(staged->write(std::string_view("new program")));
  ASSERT_TRUE(staged->commit());
  EXPECT_EQ(read_file(target), "new program");
  // `staged` is still alive here, so the temporary name is gone because the commit renamed it, not
  // because the destructor cleaned up.
  EXPECT_EQ(entries(), std::vector<std::string>{"korvelle"});
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u) << "the target's permissions carry over";
  // Nothing was read from `held` until now, after the commit. The rename gave the name to a new
  // file and left the old one to those who have it open; writing into the old file would have
  // shown the new bytes here.
  std::string old((std::istreambuf_iterator<char>(held)), {});
  EXPECT_EQ(old, "old program");

  // A folder that is not there is reported by `create` itself, before anything is written.
  auto nowhere = up::StagedFile::create(d.path / "missing-folder" / "korvelle");
  ASSERT_FALSE(nowhere);
  EXPECT_TRUE(nowhere.error().starts_with("无法在 ")) << nowhere.error();
}

// --- the whole path over HTTPS ------------------------------------------------------

namespace {

// An HTTPS server on 127.0.0.1 running its own main loop on a thread.
class TestServer {
 public:
  // What the server sends for one path. Tests fill it by position, so the order of the fields
  // matters: {302, "", false, address} is a redirect.
  struct Reply {
    int status = 200;
    std::string body;
    bool chunked = false;  // no Content-Length
    std::string location;
  };

  // The constructor waits for the thread to report, so `ready` can be captured by reference, and
  // the port and loop set before the report can be read afterwards. An empty report means the
  // server is listening; any other text ends up in `error()`.
  TestServer(const fs::path& cert, const fs::path& key) {
    std::promise<std::string> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, cert, key, &ready] {
      ctx_ = g_main_context_new();
      // libsoup attaches its sources to the thread's default context. Pushing a private one first
      // makes this thread handle the requests, so a test can block in a download on its own
      // thread.
      g_main_context_push_thread_default(ctx_);
      GError* err = nullptr;
      GTlsCertificate* tls = g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), &err);
      if (!tls) {
        ready.set_value(std::string("certificate: ") + err->message);
        g_error_free(err);
        // `loop_` stays null on both early returns, which tells the destructor that there is no
        // loop to stop.
        return;
      }
      server_ = soup_server_new("tls-certificate", tls, nullptr);
      g_object_unref(tls);
      // A null path registers the handler for every path, so unknown ones reach `on_request` as
      // well.
      soup_server_add_handler(server_, nullptr, &TestServer::on_request, this, nullptr);
      // Port 0 lets the system choose a free port, so parallel test runs do not collide. The
      // number actually given is read back from the server's address just below.
      if (!soup_server_listen_local(server_, 0,
                                    static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_HTTPS |
                                                                         SOUP_SERVER_LISTEN_IPV4_ONLY),
                                    &err)) {
        ready.set_value(std::string("listen: ") + err->message);
        g_error_free(err);
        return;
      }
      GSList* uris = soup_server_get_uris(server_);
      port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      loop_ = g_main_loop_new(ctx_, FALSE);
      // Reported before the loop runs, which is enough: the socket already listens, so an early
      // connection waits until the loop takes it up.
      ready.set_value("");
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
      g_object_unref(server_);
      g_main_context_pop_thread_default(ctx_);
      g_main_context_unref(ctx_);
    });
    error_ = started.get();
  }

  ~TestServer() {
    if (loop_) {
      // The quit is sent as a source on the server's own context, so it can only run inside the
      // loop. A direct quit from this thread could come before the loop has started and be lost.
      GSource* s = g_idle_source_new();
      g_source_set_callback(
          s, +[](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
          },
          loop_, nullptr);
      g_source_attach(s, ctx_);
      g_source_unref(s);
    }
    // Needed after a failed start too: destroying a `std::thread` that was not joined ends the
    // program.
    thread_.join();
  }

  const std::string& error() const { return error_; }
  // Another host name still leads to the same server and port; with `localhost` it reaches the
  // server under a name its certificate lacks.
  std::string origin(const char* host = "127.0.0.1") const { return "https://" + std::string(host) + ":" + std::to_string(port_); }
  std::string url(const std::string& path) const { return origin() + path; }

  // Replaces an earlier reply for the path, so one test can publish several versions in turn. The
  // lock is needed because the handler reads the map on the server thread.
  void set(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  // Counts requests that reached the handler. A client that breaks off during the TLS handshake
  // leaves the count at 0, and so does a path that was never asked for.
  int hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
  }

 private:
  static void on_request(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
    auto* s = static_cast<TestServer*>(self);
    // The answer for a path nobody has set. The hit is counted in that case as well.
    Reply r{404, "not here"};
    {
      std::lock_guard lock(s->mutex_);
      ++s->hits_[path];
      // The reply is copied under the lock, so the response can be built without holding it while
      // a test changes the map.
      if (auto it = s->replies_.find(path); it != s->replies_.end()) r = it->second;
    }
    soup_server_message_set_status(msg, r.status, nullptr);
    SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
    if (!r.location.empty()) soup_message_headers_replace(h, "Location", r.location.c_str());
    if (r.chunked) {
      soup_message_headers_set_encoding(h, SOUP_ENCODING_CHUNKED);
      soup_message_headers_set_content_type(h, "application/octet-stream", nullptr);
      SoupMessageBody* body = soup_server_message_get_response_body(msg);
      // `r` dies when the handler returns, before the body has gone out, so libsoup must take a
      // copy of the bytes. The same holds for the branch with a known length.
      soup_message_body_append(body, SOUP_MEMORY_COPY, r.body.data(), r.body.size());
      soup_message_body_complete(body);
    } else {
      soup_server_message_set_response(msg, "application/octet-stream", SOUP_MEMORY_COPY, r.body.data(), r.body.size());
    }
  }

  std::thread thread_;
  GMainContext* ctx_ = nullptr;
  GMainLoop* loop_ = nullptr;
  SoupServer* server_ = nullptr;
  int port_ = 0;
  std::string error_;
  // Guards `replies_` and `hits_`, which the test thread and the server thread both use. The
  // members above are set before the constructor returns and need no lock.
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, int> hits_;
};

class UpdateOverHttps : public ::testing::Test {
 protected:
  // A fatal failure in here keeps the test body from running, so the tests can rely on the server,
  // the target and the signature. The target starts as a copy of /bin/true, whose exit code of 0
  // sets it apart from the new program.
  void SetUp() override {
    Material& m = material();
    ASSERT_FALSE(m.pub_a.empty());
    server_ = std::make_unique<TestServer>(m.server_cert, m.server_key);
    ASSERT_EQ(server_->error(), "");
    target_ = dir_.path / "korvelle";
    fs::copy_file("/bin/true", target_);
    ::chmod(target_.c_str(), 0755);
    original_ = read_file(target_);
    settings_.endpoints = {server_->url("/latest.json")};
    settings_.key = key_a();
    settings_.target = target_;
    settings_.http.ca_file = m.ca.string();
    settings_.http.user_agent = "korvelle-test";
    // Signing happens in a subfolder, because the .minisig file would otherwise show up beside the
    // target and upset the checks made with `folder()`.
    fs::path signed_copy = dir_.path / "signed" / "korvelle-new";
    fs::create_directories(signed_copy.parent_path());
    fs::copy_file(m.artefact, signed_copy);
    good_signature_ = m.sign(signed_copy);
    ASSERT_FALSE(good_signature_.empty());
  }

  // Publishes the manifest only; the artefact must be set on the server separately. The signature
  // file goes in as base64 of its whole text, one of the forms `parse_signature` accepts.
  void publish(const std::string& version, const std::string& signature, const std::string& artefact_path = "/dl/korvelle-new") {
    json manifest = {{"version", version},
                     {"notes", "新版本"},
                     {"pub_date", "2025-03-01T08:00:00Z"},
                     {"platforms",
                      {{up::platform_key(), {{"url", server_->url(artefact_path)}, {"signature", base64(signature)}}}}}};
    server_->set("/latest.json", {200, manifest.dump()});
  }

  // Lists regular files directly beside the target. The `signed` subfolder is left out, so a
  // forgotten temporary file is the only thing that could join the target here.
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    return names;
  }

  struct Run {
    std::expected<void, std::string> result;
    std::vector<json> events;
  };
  Run install(const up::Offer& offer) {
    Run run;
    run.result = up::download_and_install(settings_, offer, [&](const json& e) { run.events.push_back(e); });
    return run;
  }

  TempDir dir_;
  std::unique_ptr<TestServer> server_;
  fs::path target_;
  std::string original_;
  up::Settings settings_;
  std::string good_signature_;
  const fw::SemVer current_ = *fw::SemVer::parse("2.1.1");
};

// The sum of the piece sizes announced to the page; it must equal the size of the body when
// nothing is lost or counted twice.
std::uint64_t bytes_in(const std::vector<json>& events) {
  std::uint64_t n = 0;
  for (const auto& e : events)
    if (e["event"] == "Progress") n += e["data"]["chunkLength"].get<std::uint64_t>();
  return n;
}

}  // namespace

TEST_F(UpdateOverHttps, CheckFindsTheNewerVersionAndInstallReplacesTheExecutable) {
  const std::string& bytes = material().artefact_bytes;
  publish("2.2.0", good_signature_);
  server_->set("/dl/korvelle-new", {200, bytes});

  auto offered = up::check(settings_, current_);
  ASSERT_TRUE(offered) << offered.error();
  ASSERT_TRUE(*offered);
  EXPECT_EQ((*offered)->version, "2.2.0");
  EXPECT_EQ((*offered)->current_version, "2.1.1");
  EXPECT_EQ((*offered)->body, "新版本");

  auto run = install(**offered);
  ASSERT_TRUE(run.result) << run.result.error();
  // At least four events: Started, two or more Progress and Finished.
  ASSERT_GE(run.events.size(), 4u);
  EXPECT_EQ(run.events.front(), (json{{"event", "Started"}, {"data", {{"contentLength", bytes.size()}}}}));
  EXPECT_EQ(run.events.back(), (json{{"event", "Finished"}}));
  for (std::size_t i = 1; i + 1 < run.events.size(); ++i) EXPECT_EQ(run.events[i]["event"], "Progress");
  EXPECT_GT(run.events.size(), 3u) << "the body arrives in several pieces";
  EXPECT_EQ(bytes_in(run.events), bytes.size());

  EXPECT_EQ(read_file(target_), bytes);
  EXPECT_EQ(folder(), std::vector<std::string>{"korvelle"}) << "nothing is left beside the executable";
  struct stat st {};
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The program that now stands there is the new one (a copy of false).
  int status = std::system(target_.c_str());
  // The exit code shows which program ran: 1 comes from the new copy of false, while the old copy
  // of true would have given 0.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(UpdateOverHttps, NothingNewerOrNoContent) {
  publish("2.1.1", good_signature_);
  auto same = up::check(settings_, current_);
  ASSERT_TRUE(same) << same.error();
  EXPECT_FALSE(*same);
  // An empty 204 answer means there is no update. It must not be taken for a broken manifest.
  server_->set("/latest.json", {204, ""});
  auto none = up::check(settings_, current_);
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(*none);
  // The second endpoint answers when the first fails.
  settings_.endpoints = {server_->url("/missing.json"), server_->url("/latest.json")};
  // /missing.json was never set, so it answers 404 and the check has to move on to the second
  // address.
  publish("2.3.0", good_signature_);
  auto second = up::check(settings_, current_);
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(*second);
  EXPECT_EQ((*second)->version, "2.3.0");
}

TEST_F(UpdateOverHttps, WithoutAnnouncedLengthStartedCarriesNone) {
  const std::string& bytes = material().artefact_bytes;
  publish("2.2.0", good_signature_);
  server_->set("/dl/korvelle-new", {200, bytes, /*chunked=*/true});
  auto offered = up::check(settings_, current_);
  ASSERT_TRUE(offered && *offered);
  auto run = install(**offered);
  ASSERT_TRUE(run.result) << run.result.error();
  // Without a Content-Length the field is left out altogether, not sent as zero or null, so the
  // page can tell an unknown size from a known one.
  EXPECT_EQ(run.events.front(), (json{{"event", "Started"}, {"data", json::object()}}));
  EXPECT_EQ(bytes_in(run.events), bytes.size());
  EXPECT_EQ(read_file(target_), bytes);
}

TEST_F(UpdateOverHttps, OnlyTheGenuineSignatureInstalls) {
  Material& m = material();
  std::string tampered = m.artefact_bytes;
  tampered[tampered.size() / 3] ^= 0x20;
  auto edited_comment = [](std::string sig) {
    auto l = lines(sig);
    l[2] = "trusted comment: version:2.2.0 platform:linux-x86_64";
    return join_lines(l);
  };
  // A copy of its own for key b, so that its signature file does not replace the one made by key a
  // in `SetUp`.
  fs::path other_copy = dir_.path / "signed" / "by-b";
  fs::copy_file(m.artefact, other_copy);
  const std::string by_b = m.sign(other_copy, false, true);

  struct Case {
    const char* name;
    std::string signature;
    std::string served;
    std::string error;
  };
  // The genuine signature has to come last. It replaces the target, and the refused rows before it
  // compare the target with `original_`.
  const Case cases[] = {
      {"a flipped byte in the file", good_signature_, tampered, "更新文件的签名校验失败"},
      {"another key's signature", by_b, m.artefact_bytes, "更新签名不是用内置公钥签的（密钥编号不符）"},
      {"a tampered trusted comment", edited_comment(good_signature_), m.artefact_bytes, "更新签名的可信注释校验失败"},
      {"a wrong key id", with_key_id(good_signature_, key_id_of(m.pub_b)), m.artefact_bytes,
       "更新签名不是用内置公钥签的（密钥编号不符）"},
      {"the genuine signature", good_signature_, m.artefact_bytes, ""},
  };
  for (const auto& c : cases) {
    publish("2.2.0", c.signature);
    server_->set("/dl/korvelle-new", {200, c.served});
    auto offered = up::check(settings_, current_);
    // `check` succeeds even for the bad signatures, because it offers what the manifest says. They
    // are refused only once the file has been downloaded.
    ASSERT_TRUE(offered && *offered) << c.name;
    auto run = install(**offered);
    EXPECT_EQ(run.result ? std::string() : run.result.error(), c.error) << c.name;
    EXPECT_EQ(read_file(target_), c.error.empty() ? m.artefact_bytes : original_) << c.name;
    EXPECT_EQ(folder(), std::vector<std::string>{"korvelle"}) << c.name << ": the refused download is removed";
  }
}

TEST_F(UpdateOverHttps, ADownloadThatIsNoProgramIsRefused) {
  fs::path text = dir_.path / "signed" / "notes.txt";
  write_file(text, "just some text, signed");
  // The text is signed with the right key, so the signature check passes and the refusal must come
  // from looking at the file itself.
  publish("2.2.0", material().sign(text));
  server_->set("/dl/korvelle-new", {200, read_file(text)});
  auto offered = up::check(settings_, current_);
  ASSERT_TRUE(offered && *offered);
  auto run = install(**offered);
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error(), "更新文件不是可执行程序");
  EXPECT_EQ(read_file(target_), original_);
  EXPECT_EQ(folder(), std::vector<std::string>{"korvelle"});
}

TEST_F(UpdateOverHttps, TransportIsCheckedOnEveryRequest) {
  publish("2.2.0", good_signature_);
  server_->set("/dl/korvelle-new", {200, material().artefact_bytes});
  server_->set("/to-plain", {302, "", false, "http://127.0.0.1:1/latest.json"});
  struct Case {
    const char* name;
    std::string url;
    bool trust_test_ca;
    std::string error_part;
  };
  // The same server is refused once for its authority and once for its name. The redirect starts
  // from a good https address, so every hop must be checked, not just the first. The 404 row shows
  // that a working connection alone is not enough.
  const Case cases[] = {
      {"an authority the system does not know", server_->url("/latest.json"), false, "网络请求失败："},
      {"a host name the certificate does not name", server_->origin("localhost") + "/latest.json", true, "网络请求失败："},
      {"plain http", "http://127.0.0.1:1/latest.json", true, "只允许 https 地址：http://127.0.0.1:1/latest.json"},
      {"a redirect to plain http", server_->url("/to-plain"), true, "网络请求失败："},
      {"a missing file", server_->url("/nothing"), true, "HTTP 404"},
  };
  for (const auto& c : cases) {
    // A copy for each row, so that clearing the authority in one does not carry over to the next.
    up::Settings s = settings_;
    s.endpoints = {c.url};
    if (!c.trust_test_ca) s.http.ca_file.clear();
    auto checked = up::check(s, current_);
    ASSERT_FALSE(checked) << c.name;
    EXPECT_NE(checked.error().find(c.error_part), std::string::npos) << c.name << ": " << checked.error();

    // The offer is made by hand, since `check` has just failed and gave none. It also skips the
    // address check in `evaluate`, so the download has to refuse a bad address by itself.
    up::Offer offer;
    offer.version = "2.2.0";
    offer.url = c.url;
    offer.signature = base64(good_signature_);
    Run run;
    // Called directly because `install` would use `settings_` and not this row's changed copy.
    run.result = up::download_and_install(s, offer, [&](const json& e) { run.events.push_back(e); });
    ASSERT_FALSE(run.result) << c.name;
    EXPECT_NE(run.result.error().find(c.error_part), std::string::npos) << c.name << ": " << run.result.error();
    EXPECT_TRUE(run.events.empty()) << c.name << ": nothing was announced";
    EXPECT_EQ(read_file(target_), original_) << c.name;
  }
  EXPECT_EQ(folder(), std::vector<std::string>{"korvelle"});
}

// --- the service as the page reaches it ----------------------------------------------

namespace {

// The least an app must be for the service to run: it holds a configuration and ignores windows,
// events and restarts. `run_on_main` calls the function at once on the calling thread, so an
// answer may arrive on a thread other than the test's.
class FakeApp final : public fw::App {
 public:
  explicit FakeApp(fw::Context ctx) : ctx_(std::move(ctx)) {}
  const fw::Context& context() const override { return ctx_; }
  fw::Window* get_window(std::string_view) override { return nullptr; }
  void emit(std::string_view, const json&) override {}
  void exit(int) override {}
  void restart() override {}
  fw::Plugin* plugin(std::string_view) override { return nullptr; }
  void run_on_main(std::function<void()> fn) override { fn(); }

 private:
  fw::Context ctx_;
};

struct Answer {
  std::mutex m;
  std::condition_variable cv;
  bool done = false, ok = false;
  std::string body;
  // The body is JSON text, so an error message arrives quoted and escaped; parsing gives the plain
  // string. A body that is not a JSON string throws.
  std::string text() const { return json::parse(body).get<std::string>(); }
  void wait() {
    std::unique_lock lock(m);
    // The predicate covers an answer that came before the wait began. Without an answer the test
    // fails after 30 seconds and does not hang.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; }));
  }
};

// The responder keeps a reference to `a`, so the Answer must outlive the call; tests wait on it
// before it leaves scope.
fw::Invocation invocation(const std::string& cmd, json args, Answer& a, fw::App* app) {
  fw::Invocation inv;
  inv.cmd = cmd;
  inv.args = std::move(args);
  inv.window_label = "main";
  inv.app = app;
  inv.responder = fw::Responder([&a](bool ok, std::string body) {
    // Held through the notify as well, so the waiting thread cannot return and destroy the Answer
    // while its condition variable is still in use.
    std::lock_guard lock(a.m);
    a.done = true;
    a.ok = ok;
    a.body = std::move(body);
    a.cv.notify_all();
  });
  return inv;
}

}  // namespace

TEST_F(UpdateOverHttps, TheServiceTrustsOnlyTheSystemsAuthorities) {
  // Configured as a shipped build would be: the service reads the endpoint and
  // key from the configuration, and nothing there can make it trust the test
  // authority, so this server is refused.
  publish("2.2.0", good_signature_);
  fw::Context ctx;
  ctx.config.identity.main_binary_name = "korvelle";
  ctx.package.version = current_;
  ctx.config.plugins["updater"] = {{"endpoints", {server_->url("/latest.json")}}, {"pubkey", base64(material().pub_a)}};
  FakeApp app(ctx);
  auto service = fw::updater_plugin();
  service->setup(app);

  Answer checked;
  auto inv = invocation("plugin:updater|check", json::object(), checked, &app);
  // True only says that the service knows the command. The outcome comes later through the
  // responder, hence the wait.
  ASSERT_TRUE(service->handle("check", inv));
  checked.wait();
  EXPECT_FALSE(checked.ok);
  EXPECT_TRUE(checked.text().starts_with("网络请求失败：")) << checked.text();
  EXPECT_EQ(server_->hits("/latest.json"), 0) << "the handshake fails before any request";

  struct Case {
    json args;
    std::string error;
  };
  // The check above failed, so no offer is stored and rid 1 leads nowhere. The other two rows fail
  // earlier, while the arguments are read, and their messages name the argument and the full
  // command.
  const Case cases[] = {
      {{{"onEvent", "__CHANNEL__:5"}, {"rid", 1}}, "找不到这个更新，请重新检查更新"},
      {{{"onEvent", "channel"}, {"rid", 1}},
       "invalid args `onEvent` for command `plugin:updater|download_and_install`: invalid channel value `channel`"},
      {{{"onEvent", "__CHANNEL__:5"}},
       "invalid args `rid` for command `plugin:updater|download_and_install`: command plugin:updater|download_and_install "
       "missing required key rid"},
  };
  for (const auto& c : cases) {
    Answer a;
    auto call = invocation("plugin:updater|download_and_install", c.args, a, &app);
    ASSERT_TRUE(service->handle("download_and_install", call));
    a.wait();
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text(), c.error) << c.args.dump();
  }
  Answer unknown;
  auto other = invocation("plugin:updater|download", json::object(), unknown, &app);
  // An unknown command is turned down through the return value, so there is no answer to wait for.
  EXPECT_FALSE(service->handle("download", other));

  // Without an endpoint the check says so.
  fw::Context bare;
  bare.config.plugins["updater"] = {{"endpoints", {""}}, {"pubkey", ""}};
  FakeApp bare_app(bare);
  auto unconfigured = fw::updater_plugin();
  unconfigured->setup(bare_app);
  Answer none;
  auto inv2 = invocation("plugin:updater|check", json::object(), none, &bare_app);
  ASSERT_TRUE(unconfigured->handle("check", inv2));
  none.wait();
  EXPECT_FALSE(none.ok);
  // The key is empty as well, yet the missing address is what gets reported: the endpoints are
  // looked at before the key.
  EXPECT_EQ(none.text(), "未配置更新地址");
}

TEST_F(UpdateOverHttps, ADownloadOverTheLimitIsRefusedBeforeItIsWritten) {
  const std::string& bytes = material().artefact_bytes;
  server_->set("/dl/announced", {200, bytes});
  server_->set("/dl/unannounced", {200, bytes, /*chunked=*/true});
  struct Case {
    const char* path;
    std::uint64_t limit;
    bool ok;
    bool any_piece;  // whether a piece may reach the writer
  };
  // The limit is inclusive, so exactly `bytes.size()` passes. One byte less is refused at once
  // when the length is announced; without a length, pieces may be written until the next would go
  // over. With a limit of 1 even the first piece is too large, so nothing is written.
  const Case cases[] = {
      {"/dl/announced", bytes.size(), true, true},
      {"/dl/unannounced", bytes.size(), true, true},
      {"/dl/announced", bytes.size() - 1, false, false},
      {"/dl/unannounced", bytes.size() - 1, false, true},
      {"/dl/unannounced", 1, false, false},
  };
  for (const auto& c : cases) {
    int starts = 0;
    std::uint64_t written = 0;
    auto got = up::https_download(
        server_->url(c.path), settings_.http, [&](std::optional<std::uint64_t>) { ++starts; },
        [&](std::span<const char> piece) -> std::expected<void, std::string> {
          written += piece.size();
          return {};
        },
        c.limit);
    SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limit));
    EXPECT_EQ(got.has_value(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(got.error(), up::update_too_large_text());
      // A piece is measured before it is handed on, so the bytes written never exceed the limit,
      // even when the download fails halfway.
      EXPECT_LE(written, c.limit);
      if (!c.any_piece) {
        EXPECT_EQ(written, 0u);
      }
    } else {
      EXPECT_EQ(written, bytes.size());
    }
    // Refused on its announced length: the page never hears it started.
    if (!c.ok && std::string_view(c.path) == "/dl/announced") {
      EXPECT_EQ(starts, 0);
    }
  }
  // The text is fixed and names 256 MiB whatever limit the caller passed, which is why the small
  // limits above give this same message.
  EXPECT_EQ(up::update_too_large_text(), "更新文件超过 256 MiB 上限");
}
