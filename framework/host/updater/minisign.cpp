// minisign signatures checked with libsodium: Ed25519 over the file's BLAKE2b-512
// ("ED") or over the file itself ("Ed"), and the global signature that binds the
// trusted comment to the file's signature.
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "updater.hpp"

namespace fw::update {

namespace {

// Decodes minisign keys and signatures and checks an update file against them. Both parsers unwrap
// their text with file_text, split it with lines_of and copy fixed-size fields out of the decoded
// base64. verify_fd then compares key ids, verifies the file's content or its hash, and last
// verifies the signature bytes joined with the trusted comment; the first failure ends it with an
// error. libsodium has to be initialised before verifying, which verify_fd does itself.
constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

std::optional<std::string> base64_decode(std::string_view text) {
  // Rounded up to fit: 100 characters give room for 78 bytes, and a signature line of that length
  // decodes to 74.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        " \t\r\n", &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::strchr(" \t\r\n", s.front())) s.remove_prefix(1);
  while (!s.empty() && std::strchr(" \t\r\n", s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into text, which must outlive them. A final newline adds no empty line:
  // "a\nb\n" gives two.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// The file text when `text` is a minisign file or the base64 of one.
std::optional<std::string> file_text(std::string_view text) {
  text = trim(text);
  if (text.starts_with(kUntrusted)) return std::string(text);
  // Base64 is accepted here just when it decodes to the comment line, so a bare key line falls
  // through to nullopt.
  if (auto decoded = base64_decode(text); decoded && decoded->starts_with(kUntrusted)) return decoded;
  return std::nullopt;
}

std::expected<PublicKey, std::string> key_from_line(std::string_view line) {
  auto raw = base64_decode(trim(line));
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return std::unexpected("更新公钥无效");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

bool verify(const unsigned char* sig, const unsigned char* msg, std::size_t len, const PublicKey& key) {
  return crypto_sign_verify_detached(sig, msg, len, key.key.data()) == 0;
}

std::expected<void, std::string> read_error(const char* what) {
  return std::unexpected(std::string("读取更新文件失败：") + what);
}

}  // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view text) {
  if (sodium_init() < 0) return std::unexpected("libsodium 初始化失败");
  if (auto file = file_text(text)) {
    auto lines = lines_of(*file);
    if (lines.size() < 2) return std::unexpected("更新公钥无效");
    return key_from_line(lines[1]);
  }
  return key_from_line(text);
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
  const std::string bad = "更新签名格式无效";
  auto file = file_text(text);
  if (!file) return std::unexpected(bad);
  auto lines = lines_of(*file);
  if (lines.size() < 4 || !lines[2].starts_with(kTrusted)) return std::unexpected(bad);
  auto sig = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // The first holds 2 bytes of algorithm, 8 of key id and 64 of signature, 74 in all; the global
  // signature is a bare 64.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return std::unexpected(bad);
  Signature s;
  if (sig->compare(0, 2, "ED") == 0)
    s.prehashed = true;
  else if (sig->compare(0, 2, "Ed") != 0)
    return std::unexpected("更新签名的算法不受支持");
  std::memcpy(s.key_id.data(), sig->data() + 2, 8);
  std::memcpy(s.signature.data(), sig->data() + 10, 64);
  // The prefix is dropped because the global signature covers the comment's text without it.
  s.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(s.global_signature.data(), global->data(), 64);
  return s;
}

namespace {

// Hands the file behind `fd` to `take` piece by piece, from its start.
template <class Take>
std::expected<void, std::string> each_piece(int fd, Take&& take) {
  std::vector<unsigned char> buf(1 << 16);
  off_t offset = 0;
  while (true) {
    // pread takes its own offset and ignores the descriptor's position, so a file just written can
    // be read from its start.
    ssize_t n = ::pread(fd, buf.data(), buf.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return read_error(std::strerror(errno));
    }
    if (n == 0) return {};
    take(buf.data(), static_cast<std::size_t>(n));
    offset += n;
  }
}

}  // namespace

std::expected<void, std::string> verify_fd(const PublicKey& key, const Signature& sig, int fd) {
  if (sodium_init() < 0) return std::unexpected("libsodium 初始化失败");
  // The id merely names the key, which allows a clearer message; the signature checks below
  // decide.
  if (sodium_memcmp(key.key_id.data(), sig.key_id.data(), 8) != 0)
    return std::unexpected("更新签名不是用内置公钥签的（密钥编号不符）");

  bool file_ok = false;
  if (sig.prehashed) {
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, crypto_generichash_BYTES_MAX);
    auto read = each_piece(fd, [&](const unsigned char* p, std::size_t n) { crypto_generichash_update(&st, p, n); });
    if (!read) return std::unexpected(read.error());
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&st, hash, sizeof hash);
    file_ok = verify(sig.signature.data(), hash, sizeof hash, key);
  } else {
    // The one-shot verify needs the whole message in memory, so this form takes as much as the
    // file's size.
    std::vector<unsigned char> all;
    auto read = each_piece(fd, [&](const unsigned char* p, std::size_t n) { all.insert(all.end(), p, p + n); });
    if (!read) return std::unexpected(read.error());
    file_ok = verify(sig.signature.data(), all.data(), all.size(), key);
  }
  if (!file_ok) return std::unexpected("更新文件的签名校验失败");

  // The message is the 64 signature bytes followed by the comment, so a comment of 20 bytes makes
  // 84. Changing the comment or pairing it with another signature fails here.
  std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (!verify(sig.global_signature.data(), global.data(), global.size(), key))
    return std::unexpected("更新签名的可信注释校验失败");
  return {};
}

std::expected<void, std::string> verify_file(const PublicKey& key, const Signature& sig,
                                             const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return read_error(std::strerror(errno));
  // The result is kept so that the descriptor is closed on both outcomes.
  auto r = verify_fd(key, sig, fd);
  ::close(fd);
  return r;
}

}  // namespace fw::update
