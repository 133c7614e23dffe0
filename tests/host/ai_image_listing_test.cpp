// Job and output listings: which files, their titles, the depth, the order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "ai_image_support.hpp"
#include "host.hpp"

namespace ai = velmora::ai_image;
using test::TempDir;

namespace {

// Creates missing parent folders, then the file. The time is set last, because writing the
// contents would replace it. Without mtime the file keeps the time of writing.
void touch(const std::filesystem::path& p, std::string_view bytes = "{}", std::optional<time_t> mtime = std::nullopt) {
  std::filesystem::create_directories(p.parent_path());
  test::write_file(p, bytes);
  if (mtime) {
    // The first entry is the access time and the second the modification time, both in whole
    // seconds.
    timeval t[2] = {{*mtime, 0}, {*mtime, 0}};
    ::utimes(p.c_str(), t);
  }
}

// Sorted by byte value, since files with equal times come in the file system's order, which a test
// cannot foresee. Use it where the set of files matters and not their order.
std::vector<std::string> rels(const std::vector<ai::FileEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.rel);
  std::sort(out.begin(), out.end());
  return out;
}

// Repeats a piece of several bytes, which std::string's fill constructor cannot do. The title test
// uses it for a three-byte character: the text before it is 18 bytes long, a multiple of three, so
// the read limit splits a character as long as the limit is not itself a multiple of three.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace

TEST(Listing, WhichNamesAreJobsAndWhichAreImages) {
  TempDir root;
  // The extension is compared without regard to case and must be the last one: "a.json.bak" and
  // "a.json." fail. ".json" is a bare name without an extension, while ".draft.json" has one and
  // counts.
  for (const char* n : {"A.JSON", "x.Json", ".draft.json", ".json", "a.json.bak", "a.json.", "noext", "j.json"})
    touch(root.path / "jobs" / n);
  for (const char* n : {"photo.PNG", "b.JPEG", "c.jpg", "d.webp", "c.gif", "e.png.txt", "f.Webp"})
    touch(root.path / "output" / n, "x");
  EXPECT_EQ(rels(ai::ai_image_list_jobs(root.path.string())),
            (std::vector<std::string>{"jobs/.draft.json", "jobs/A.JSON", "jobs/j.json", "jobs/x.Json"}));
  auto outputs = ai::ai_image_list_outputs(root.path.string());
  EXPECT_EQ(rels(outputs), (std::vector<std::string>{"output/b.JPEG", "output/c.jpg", "output/d.webp", "output/f.Webp",
                                                     "output/photo.PNG"}));
  for (const auto& e : outputs) EXPECT_EQ(e.title, "") << "outputs are never opened";
}

TEST(Listing, TitleOfAJobFile) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string title;
  };
  // Nesting of 100,000 levels can exhaust the stack of a parser that recurses once per level. The
  // row that expects "n" has its name after these 200,000 bytes, so kTitleReadLimit must stay
  // above that for the row to hold.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // As long as the read limit by itself, so whatever follows it lies past the cut.
  const std::string filler = "\"" + std::string(ai::kTitleReadLimit, 'x') + "\"";
  // The first of title, product and name that is present at the top level decides, even when its
  // value is not text; there is no falling back to the next. A document that ends before the cut
  // must be valid to its end, as the row with a trailing x shows. The UTF-16 row passes its
  // length, 20, because the bytes contain NULs that would end a C string.
  const Case cases[] = {
      {"title", R"({"title":"手工皂","product":"p","name":"n"})", "手工皂"},
      {"product when no title", R"({"product":"羊奶皂","name":"n"})", "羊奶皂"},
      {"name last", R"({"name":"n"})", "n"},
      {"a present non-text title decides", R"({"title":5,"name":"n"})", ""},
      {"a present null title decides", R"({"title":null,"product":"p"})", ""},
      {"an object under title decides", R"({"title":{"name":"inner"},"name":"n"})", ""},
      {"keys below the top do not count", R"({"meta":{"title":"inner"},"name":"outer"})", "outer"},
      {"escapes are read", R"({"title":"a\"b\\c\u2028\ud83d\ude00"})", "a\"b\\c\xE2\x80\xA8\xF0\x9F\x98\x80"},
      {"white space around the document", " \n{\"title\":\"t\"}\n ", "t"},
      {"something after the document", R"({"title":"t"} x)", ""},
      {"not JSON", "title: t", ""},
      {"an array", R"([{"title":"t"}])", ""},
      {"empty file", "", ""},
      {"UTF-16", std::string("\xFF\xFE{\0\"\0t\0\"\0:\0\"\0x\0\"\0}\0", 20), ""},
      {"not UTF-8", "{\"title\":\"\xFF\"}", ""},
      {"deep nesting elsewhere", "{\"x\":" + deep + ",\"name\":\"n\"}", "n"},
      {"deep nesting at the top", deep, ""},
      // Only the start of a large file is read.
      {"before the cut", "{\"title\":\"前面\",\"data\":" + filler + "}", "前面"},
      {"only after the cut", "{\"data\":" + filler + ",\"title\":\"后面\"}", ""},
      {"a character split by the cut", "{\"title\":\"t\",\"d\":\"" + repeated("中", ai::kTitleReadLimit / 3) + "\"}", "t"},
      {"a fault before the cut gives none", "{\"title\":\"t\" ! " + filler + "}", ""},
  };
  for (const auto& c : cases) {
    TempDir root;
    touch(root.path / "jobs" / "job.json", c.bytes);
    auto list = ai::ai_image_list_jobs(root.path.string());
    // Stops before list[0] is read from an empty list. A file without a usable title is still
    // listed.
    ASSERT_EQ(list.size(), 1u) << c.name;
    EXPECT_EQ(list[0].title, c.title) << c.name;
    // The size is that of the whole file, also where the title was taken from its start alone.
    EXPECT_EQ(list[0].size, c.bytes.size()) << c.name;
  }
}

TEST(Listing, AHugeJobFileIsTitledFromItsStart) {
  {
    // Sparse, 5 GB: listed with its size, titled from its start, never read whole.
    TempDir root;
    auto path = root.path / "jobs" / "huge.json";
    // The string under "d" is left open and the document has no end. The bytes that truncate adds
    // read as zeros, so parsing the whole file could not succeed either.
    touch(path, "{\"title\":\"大文件\",\"d\":\"" + std::string(ai::kTitleReadLimit, 'x'));
    // The LL is needed: 5 << 30 is 5,368,709,120, too large for a 32-bit int. For the same reason
    // the listed size has to be a 64-bit number.
    ASSERT_EQ(::truncate(path.c_str(), 5LL << 30), 0);
    auto list = ai::ai_image_list_jobs(root.path.string());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].title, "大文件");
    EXPECT_EQ(list[0].size, 5ULL << 30);
  }
  {
    // A root with a NUL lists nothing rather than the folder before the NUL.
    TempDir root;
    touch(root.path / "jobs" / "a.json");
    // The explicit length keeps the NUL inside the string. Passed on as a C string, the path would
    // end before it and name the real folder, whose a.json would then be listed.
    EXPECT_TRUE(ai::ai_image_list_jobs(root.path.string() + std::string("\0x", 2)).empty());
  }
}

TEST(Listing, DepthThreeInFourOutAndSkippedFolders) {
  TempDir root;
  const auto jobs = root.path / "jobs";
  touch(jobs / "d0.json");
  touch(jobs / "a" / "d1.json");
  touch(jobs / "a" / "b" / "c" / "d3.json");
  // The folders a, b, c and d are levels one to four below jobs. A file in c is still listed and
  // one in d is not.
  touch(jobs / "a" / "b" / "c" / "d" / "d4.json");
  touch(jobs / ".cache" / "hidden.json");
  touch(jobs / "__pycache__" / "cached.json");
  // The skipped name is matched with its case, so this spelling is an ordinary folder. Folders
  // whose names start with a dot are skipped with what is below them, while dot files directly in
  // a walked folder are listed.
  touch(jobs / "__PyCache__" / "walked.json");
  touch(jobs / ".x" / "deep" / "also.json");
  EXPECT_EQ(rels(ai::ai_image_list_jobs(root.path.string())),
            (std::vector<std::string>{"jobs/__PyCache__/walked.json", "jobs/a/b/c/d3.json", "jobs/a/d1.json",
                                      "jobs/d0.json"}));
}

TEST(Listing, NewestFirstStableAndCutAt300) {
  TempDir root;
  const auto out = root.path / "output";
  // Equal times on purpose: one more file than the limit, so that both the stable order and the
  // cut are visible.
  for (int i = 0; i < 301; ++i) touch(out / ("same-" + std::to_string(i) + ".png"), "x", 1'700'000'000);
  touch(out / "newest.png", "x", 1'800'000'000);
  touch(out / "old.png", "x", -86400);  // before 1970
  // The walk's own order (the file system's) decides among equal times.
  std::vector<ai::FileEntry> walked;
  // The walk on its own neither sorts nor cuts, so it returns 301 + 2 = 303 entries and gives the
  // order the sorted list must keep among equal times.
  ai::walk_files(out.string(), root.path.string(), {"png"}, false, 0, walked);
  ASSERT_EQ(walked.size(), 303u);
  auto list = ai::ai_image_list_outputs(root.path.string());
  ASSERT_EQ(list.size(), 300u);
  EXPECT_EQ(list[0].name, "newest.png");
  std::vector<std::string> same_in_walk;
  for (const auto& e : walked)
    if (e.name.starts_with("same-")) same_in_walk.push_back(e.name);
  // Place 0 goes to newest.png, so place i holds the entry i - 1 of the walk. That fills 299
  // places; the last two of the equal files and old.png fall off the end.
  for (std::size_t i = 1; i < 300; ++i) EXPECT_EQ(list[i].name, same_in_walk[i - 1]) << i;
  EXPECT_EQ(list[1].modified, 1'700'000'000u);

  // Before 1970 reads as 0 and sorts after everything else.
  TempDir small;
  touch(small.path / "output" / "old.png", "x", -86400);
  touch(small.path / "output" / "new.png", "x", 10);
  auto two = ai::ai_image_list_outputs(small.path.string());
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].name, "old.png");
  // The time is -86400, one day before 1970. Put into an unsigned number unchanged, it would
  // become huge and sort first.
  EXPECT_EQ(two[1].modified, 0u);
}

TEST(Listing, LinksFifosAndNamesThatAreNotUnicode) {
  TempDir root;
  const auto jobs = root.path / "jobs";
  // A fixed time in the past, so the time reported for the link can be told from the moment the
  // link was made.
  touch(jobs / "real.json", R"({"title":"target"})", 1'600'000'000);
  std::filesystem::create_symlink("real.json", jobs / "link.json");
  std::filesystem::create_symlink("missing.json", jobs / "broken.json");
  std::filesystem::create_directory_symlink(".", jobs / "loop");  // a loop ends at the depth limit
  touch(jobs / "bad\xFFname.json", "{}");
  // Opening a FIFO for reading blocks until some process opens it for writing, and none does here.
  // The entry must therefore be listed without its title being read.
  ASSERT_EQ(::mkfifo((jobs / "pipe.json").c_str(), 0600), 0);

  auto t0 = std::chrono::steady_clock::now();
  auto list = ai::ai_image_list_jobs(root.path.string());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10)) << "a FIFO is never read";
  // Counts by name across the folders, as the same file turns up once for each way the walk
  // reaches it.
  auto count = [&](std::string_view name) {
    return std::count_if(list.begin(), list.end(), [&](const ai::FileEntry& e) { return e.name == name; });
  };
  // Four times each: the folder itself and three levels of the loop.
  EXPECT_EQ(count("real.json"), 4);
  EXPECT_EQ(count("link.json"), 4);
  EXPECT_EQ(count("broken.json"), 0);
  EXPECT_EQ(count("pipe.json"), 4);
  // The byte that is not valid UTF-8 becomes the replacement character, so the listed name is no
  // longer the one on disk.
  EXPECT_EQ(count("bad\xEF\xBF\xBDname.json"), 4);
  for (const auto& e : list) {
    EXPECT_TRUE(velmora::valid_utf8(e.path) && velmora::valid_utf8(e.rel)) << e.rel;
    // A link is listed under its own name but with the title, size and time of its target:
    // {"title":"target"} is 18 bytes.
    if (e.name == "link.json") {
      EXPECT_EQ(e.title, "target");
      EXPECT_EQ(e.size, 18u);
      EXPECT_EQ(e.modified, 1'600'000'000u);
    }
    if (e.name == "pipe.json") {
      EXPECT_EQ(e.title, "");
    }
  }
  // Three passes through the link are the deepest the walk goes, and the path keeps the link's
  // name at each step instead of the folder it resolves to.
  auto deepest = std::find_if(list.begin(), list.end(),
                              [](const ai::FileEntry& e) { return e.rel == "jobs/loop/loop/loop/real.json"; });
  EXPECT_NE(deepest, list.end());
}

TEST(Listing, PathsFollowTheRootAsWritten) {
  TempDir root;
  touch(root.path / "jobs" / "sub" / "a.json");
  const std::string clean = root.path.string();
  // A trailing slash, doubled slashes and dot segments are cleaned away before the paths are
  // built. There is no folder "sub" directly under the root, so the ".." has to cancel it without
  // looking at the disk.
  for (const std::string& given : {clean, clean + "/", "/" + clean + "//", clean + "/./sub/.."}) {
    auto list = ai::ai_image_list_jobs(given);
    ASSERT_EQ(list.size(), 1u) << given;
    EXPECT_EQ(list[0].path, clean + "/jobs/sub/a.json") << given;
    EXPECT_EQ(list[0].rel, "jobs/sub/a.json") << given;
    EXPECT_EQ(list[0].name, "a.json");
  }
  // An empty root is the working folder: the paths are then relative.
  auto here = std::filesystem::current_path();
  std::filesystem::current_path(root.path);
  auto list = ai::ai_image_list_jobs("");
  std::filesystem::current_path(here);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].path, "jobs/sub/a.json");
  EXPECT_EQ(list[0].rel, "jobs/sub/a.json");
}

TEST(Listing, TheCommandsAnswerListsAndRefuseAMissingOrNullRoot) {
  TempDir root;
  struct Case {
    const char* cmd;
    fw::json args;
    bool ok;
    std::string body;
  };
  // A root without a jobs folder and a root that does not exist both give an empty list and not an
  // error. A missing key and a null are refused, with different messages.
  const Case cases[] = {
      {"ai_image_list_jobs", {{"root", root.path.string()}}, true, "[]"},
      {"ai_image_list_outputs", {{"root", (root.path / "none").string()}}, true, "[]"},
      {"ai_image_list_jobs", fw::json::object(), false,
       fw::json("invalid args `root` for command `ai_image_list_jobs`: command ai_image_list_jobs missing required key "
                "root")
           .dump()},
      {"ai_image_list_outputs",
       {{"root", nullptr}},
       false,
       fw::json("invalid args `root` for command `ai_image_list_outputs`: invalid type: null, expected a string")
           .dump()},
  };
  // A listing walks on the blocking pool and answers from there; an argument
  // fault answers at once.
  for (const auto& c : cases) {
    test::AsyncAnswer a;
    auto inv = test::async_call(c.cmd, c.args, a, nullptr);
    ASSERT_TRUE(velmora::command_handler(inv));
    ASSERT_TRUE(a.wait());
    // One call gets one answer, on the successful path as well as on the refused one.
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.ok, c.ok) << c.cmd << c.args.dump();
    EXPECT_EQ(a.body, c.body) << c.cmd << c.args.dump();
    // Both sides are true for a listing, which answers from another thread, and both are false for
    // an argument fault, which answers on the calling thread.
    EXPECT_EQ(a.thread != std::this_thread::get_id(), c.ok) << c.cmd << c.args.dump();
  }

  // The fixed time makes the body below comparable as text.
  touch(root.path / "jobs" / "t.json", R"({"title":"羊奶皂"})", 1'700'000'000);
  test::AsyncAnswer a;
  auto inv = test::async_call("ai_image_list_jobs", {{"root", root.path.string()}}, a, nullptr);
  velmora::command_handler(inv);
  ASSERT_TRUE(a.wait());
  EXPECT_EQ(a.body, "[{\"name\":\"t.json\",\"path\":\"" + root.path.string() +
                        "/jobs/t.json\",\"rel\":\"jobs/t.json\",\"title\":\"\\u7f8a\\u5976\\u7682\",\"size\":21,"
                        "\"modified\":1700000000}]");
}

// The built-in pipeline's jobs and images are in its work folder, whichever
// of the two folders names it.
TEST(Listing, TheBuiltInFolderListsItsWorkFolder) {
  TempDir dir;
  touch(dir.path / "builtin" / "pipeline.py", "");
  // An image beside the code, which must not show up once the built-in folder has been replaced by
  // its work folder.
  touch(dir.path / "builtin" / "output" / "in-the-code.png", "");
  const std::string work = (dir.path / "data" / "com.korvelle" / "ai-image-pipeline").string();
  touch(std::filesystem::path(work) / "jobs" / "j.json", R"({"title":"工作目录里的任务"})");
  touch(std::filesystem::path(work) / "output" / "made.png", "");
  platform::MapEnv env{{"XDG_DATA_HOME", (dir.path / "data").string()}};
  // Holds a pointer to env, so env has to stay alive for as long as the listings use the place.
  ai::PlaceSetup place{&env, (dir.path / "builtin").string()};
  for (const std::string& root : {(dir.path / "builtin").string(), work}) {
    auto jobs = ai::ai_image_list_jobs(root, place);
    ASSERT_EQ(jobs.size(), 1u) << root;
    // The path lies in the work folder even when the built-in folder was passed as the root, and
    // rel is relative to the work folder as well.
    EXPECT_EQ(jobs[0].path, work + "/jobs/j.json");
    EXPECT_EQ(jobs[0].rel, "jobs/j.json");
    EXPECT_EQ(jobs[0].title, "工作目录里的任务");
    EXPECT_EQ(rels(ai::ai_image_list_outputs(root, place)), std::vector<std::string>{"output/made.png"}) << root;
  }
}
