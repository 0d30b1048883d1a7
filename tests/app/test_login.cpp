// The login rule on its own: a name and password match a user when they are
// the same text apart from the case of ASCII letters, as the database
// compares text; blanks are part of what was typed, so a password typed
// with a blank before or after it is wrong. The same on both engines.

#include "AppFixture.h"

#include "app/LoginService.h"
#include "app/Session.h"
#include "platform/PasswordHash.h"

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

class Login : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        exec(s("insert into SUser(UName, UPass, theM, theD, theE) values('Wang Li', ?, '是', '是', '否')"),
             {PasswordHash::hash(s("Secret7"))});
        exec(s("insert into SUser(UName, UPass, theM, theD, theE) values('仓管员', ?, '是', '是', '否')"), {PasswordHash::hash(s("abc"))});
    }
};

TEST_F(Login, NamesAndPasswordsMatchIgnoringTheCaseOfLettersButNotBlanks) {
    using R = LoginService::Result;
    struct Case {
        const char* name;
        const char* password;
        R result;
        const char* user;  // the session's user name after a login that passed
    };
    const Case cases[] = {
        {"Wang Li", "Secret7", R::Ok, "Wang Li"},
        {"Wang Li", "SECRET7", R::Ok, "Wang Li"},
        {"Wang Li", "secret7", R::Ok, "Wang Li"},
        {"Wang Li", "sEcReT7", R::Ok, "Wang Li"},
        {"WANG LI", "Secret7", R::Ok, "WANG LI"},
        {"wang li", "secret7", R::Ok, "wang li"},
        {"仓管员", "ABC", R::Ok, "仓管员"},
        {"Wang Li", " Secret7", R::WrongPassword, nullptr},
        {"Wang Li", "Secret7 ", R::WrongPassword, nullptr},
        {"Wang Li", " secret7 ", R::WrongPassword, nullptr},
        {" Wang Li", "Secret7", R::WrongPassword, nullptr},
        {"Wang Li ", "Secret7", R::WrongPassword, nullptr},
        {"WangLi", "Secret7", R::WrongPassword, nullptr},
        {"Wang Li", "Secret", R::WrongPassword, nullptr},
        {"Wang Li", "", R::WrongPassword, nullptr},
        {"仓管员", "abc ", R::WrongPassword, nullptr},
        {"", "Secret7", R::NoUser, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.name + "\" / \"" + c.password + "\"");
        resetSession();
        QStringList grants;
        EXPECT_EQ(LoginService::attempt(s(c.name), s(c.password), &grants), c.result);
        EXPECT_EQ(session().UserName, c.user ? s(c.user) : QString());
        EXPECT_EQ(session().LoginDate, c.user ? s("2024-03-07") : QString());
    }
}

} // namespace
