// Writing the tool page out of the program's resources: what lands on disk,
// and what happens when it cannot.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "res.h"
#include "resources.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using quorvel::test::read_file;
using quorvel::test::write_file;

// The page as stored in the program's resources under HTM/TEMP, the bytes every test compares the
// written file against.
std::string resource_bytes() {
    GBytes* b = g_resources_lookup_data((std::string(quorvel::platform::kResourceRoot) + "HTM/TEMP").c_str(),
                                        G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    // EXPECT rather than ASSERT, as gtest's ASSERT macros can only be used in functions returning
    // void.
    EXPECT_NE(b, nullptr);
    gsize n = 0;
    const auto* d = static_cast<const char*>(g_bytes_get_data(b, &n));
    std::string s(d, n);
    g_bytes_unref(b);
    return s;
}

class Deploy : public ::testing::Test {
protected:
    // An empty path means the scratch folder could not be made, and each test stops before
    // touching the disk.
    void SetUp() override { ASSERT_FALSE(dir_.empty()); }

    // The names in the folder other than those given.
    std::size_t others(std::initializer_list<const char*> known) const {
        // Counts the folder's entries whose file name matches none of `known`, so a leftover
        // temporary file beside the page shows up as a nonzero count.
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir_)) {
            bool k = false;
            for (const char* name : known) k = k || e.path().filename() == name;
            n += !k;
        }
        return n;
    }

    // The message of the std::runtime_error the extraction throws, or empty when it succeeds;
    // exceptions of other types pass through to the test.
    std::string error_of(const std::string& name, const std::string& type, const fs::path& file) {
        try {
            ExtractResourceToFile(name, type, file.string());
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    // Members are initialised in declaration order, so scratch_ must stay declared before dir_ and
    // page_, which are built from its path.
    quorvel::test::ScratchFolder scratch_{"deploy"};
    fs::path dir_ = scratch_.path();
    fs::path page_ = dir_ / "temp.htm";
};

TEST_F(Deploy, WritesThePageByteForByteWhateverStoodThere) {
    const std::string page = resource_bytes();
    ASSERT_FALSE(page.empty());

    // Nothing there; the name and type in any letter case.
    ExtractResourceToFile("temp", "htm", page_.string());
    EXPECT_EQ(read_file(page_), page);
    ExtractResourceToFile("TEMP", "Htm", page_.string());
    EXPECT_EQ(read_file(page_), page);

    // An older page, longer than this one, is replaced, not overwritten in part.
    write_file(page_, std::string(page.size() * 2, 'x'));
    ExtractResourceToFile("temp", "htm", page_.string());
    EXPECT_EQ(read_file(page_), page);
    EXPECT_EQ(others({"temp.htm"}), 0u) << "no private file left behind";
}

TEST_F(Deploy, APlantedLinkIsReplacedNotFollowed) {
    const fs::path victim = dir_ / "victim";
    write_file(victim, "precious");
    // The page's path is made a link to victim, so a write that followed the link would overwrite
    // victim's contents.
    fs::create_symlink(victim, page_);
    ExtractResourceToFile("temp", "htm", page_.string());
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(page_));
    EXPECT_EQ(read_file(page_), resource_bytes());
    // A link to where nothing is yet is not followed either.
    fs::remove(page_);
    fs::create_symlink(dir_ / "planted", page_);
    ExtractResourceToFile("temp", "htm", page_.string());
    EXPECT_FALSE(fs::exists(dir_ / "planted"));
    EXPECT_EQ(read_file(page_), resource_bytes());
    // lstat looks at the page itself rather than anything it might link to; the group and other
    // permission bits must all be zero.
    struct stat st {};
    ASSERT_EQ(::lstat(page_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u) << "the page is the user's own";
}

TEST_F(Deploy, FailuresAreReportedInTheSystemsWords) {
    // An unknown name and a known name with the wrong type fail alike, and the message names only
    // the name.
    EXPECT_EQ(error_of("nope", "htm", page_), "Resource nope not found");
    EXPECT_EQ(error_of("temp", "gif", page_), "Resource temp not found");
    EXPECT_FALSE(fs::exists(page_));

    const fs::path missing = dir_ / "no-such-folder" / "temp.htm";
    EXPECT_EQ(error_of("temp", "htm", missing),
              "Cannot create file \"" + missing.string() + "\". No such file or directory");

    // A directory standing at the page's path must make the extraction fail and must itself be
    // left in place.
    fs::create_directory(page_);
    EXPECT_EQ(error_of("temp", "htm", page_), "Cannot create file \"" + page_.string() + "\". Is a directory");
    EXPECT_TRUE(fs::is_directory(page_));
    EXPECT_EQ(others({"temp.htm"}), 0u) << "no private file left behind";
}

}  // namespace
