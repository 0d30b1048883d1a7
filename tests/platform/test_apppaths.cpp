// Where an installed program keeps its data: KELVORA_HOME, then the
// system-wide configuration, then $XDG_DATA_HOME/kelvora, then ~/.local/share/kelvora.

#include "platform/AppPaths.h"

#include <gtest/gtest.h>

namespace {

struct DataFolderCase {
    const char* name;
    const char* kelvoraHome;
    const char* conf;
    const char* xdgDataHome;
    const char* expected;
};

class InstalledDataFolder : public ::testing::TestWithParam<DataFolderCase> {};

TEST_P(InstalledDataFolder, FollowsTheOrderOfTheSettings) {
    const DataFolderCase& c = GetParam();
    EXPECT_EQ(AppPaths::installedDataFolder(QString::fromUtf8(c.kelvoraHome), QString::fromUtf8(c.conf),
                                            QString::fromUtf8(c.xdgDataHome), QStringLiteral("/home/lina")),
              QString::fromUtf8(c.expected));
}

const DataFolderCase kCases[] = {
    {"nothing_set", "", "", "", "/home/lina/.local/share/kelvora/"},
    {"xdg_data_home", "", "", "/data/lina", "/data/lina/kelvora/"},
    {"relative_xdg_is_ignored", "", "", "data", "/home/lina/.local/share/kelvora/"},
    {"conf_before_xdg", "", "KELVORA_HOME=/srv/kelvora\n", "/data/lina", "/srv/kelvora/"},
    {"conf_quoted_with_spaces", "", "  KELVORA_HOME = \"/srv/库房 数据\"  \n", "", "/srv/库房 数据/"},
    {"conf_comment_only", "", "#KELVORA_HOME=/srv/kelvora\n", "", "/home/lina/.local/share/kelvora/"},
    {"conf_trailing_comment", "", "KELVORA_HOME=/srv/k # shared\n", "", "/srv/k/"},
    {"conf_other_keys", "", "HOME=/x\nKELVORA_HOMES=/y\n", "", "/home/lina/.local/share/kelvora/"},
    {"conf_last_wins", "", "KELVORA_HOME=/a\nKELVORA_HOME=/b\n", "", "/b/"},
    {"env_before_conf", "/tmp/k/", "KELVORA_HOME=/srv/kelvora\n", "/data/lina", "/tmp/k/"},
    {"env_is_cleaned", "/tmp//k/./x/..", "", "", "/tmp/k/"},
};

INSTANTIATE_TEST_SUITE_P(Cases, InstalledDataFolder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Run from a build folder, the program is not installed: the data folder is the
// program folder (or the folder a test sets), and the tool's default is the current folder.
TEST(AppPathsNotInstalled, DataBesideTheProgram) {
    EXPECT_FALSE(AppPaths::installed());
    EXPECT_EQ(AppPaths::programFolder(), AppPaths::appPath());
}

} // namespace

// On Windows an installed program (in Program Files\Kelvora) keeps its data
// in KELVORA_HOME, then the folder kelvora.conf beside the program names,
// then %LOCALAPPDATA%\Kelvora. Text work alone, so it is proved on every system.
namespace {

struct WindowsCase {
    const char* name;
    const char* kelvoraHome;
    const char* conf;
    const char* expected;
};

class WindowsDataFolder : public ::testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsDataFolder, FollowsTheOrderOfTheSettings) {
    const WindowsCase& c = GetParam();
    EXPECT_EQ(AppPaths::windowsDataFolder(QString::fromUtf8(c.kelvoraHome), QString::fromUtf8(c.conf),
                                          QStringLiteral(u"C:\\Users\\张三\\AppData\\Local"),
                                          QStringLiteral("C:/Program Files/Kelvora/")),
              QString::fromUtf8(c.expected));
}

const WindowsCase kWindowsCases[] = {
    {"nothing_set", "", "", "C:/Users/张三/AppData/Local/Kelvora/"},
    {"env_with_backslashes", "D:\\库房 数据\\", "", "D:/库房 数据/"},
    {"env_before_conf", "D:\\k", "KELVORA_HOME=E:\\shared\n", "D:/k/"},
    {"conf_before_local_app_data", "", "KELVORA_HOME=E:\\Kelvora\\Data\r\n", "E:/Kelvora/Data/"},
    {"conf_quoted_with_spaces", "", "KELVORA_HOME = \"E:\\库房 数据\"\n", "E:/库房 数据/"},
    {"conf_relative_to_the_program", "", "KELVORA_HOME=..\\数据\n", "C:/Program Files/数据/"},
    {"conf_comment_only", "", "# KELVORA_HOME=E:\\x\n", "C:/Users/张三/AppData/Local/Kelvora/"},
    {"env_share_is_kept", "\\\\server\\share\\kelvora", "", "//server/share/kelvora/"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WindowsDataFolder, ::testing::ValuesIn(kWindowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
