// The settings saves meet another workstation's lock on a server as every
// save does: the busy state offers 取消 between the waits, and 取消 ends the
// save with a message that nothing was saved, nothing of it written. The
// other workstation is a second connection holding the rows in an open
// transaction.

#include "AppFixture.h"

#include "maintenance/Settings.h"
#include "platform/Db.h"

#include <functional>

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

class SettingsWait : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        loginAsAdmin();
    }
    QString settings() { return rowsText(s("select UName from SUnit")) + s(" / ") + rowsText(s("select theJBR, theCGR from SMRX")) +
                               s(" / ") + rowsText(s("select theT, theName from SDJ order by ID")); }
    Db other;
};

} // namespace

TEST_F(SettingsWait, TheBusyStatesCancelEndsASettingsSaveAndNothingIsWritten) {
    if (!onServer()) GTEST_SKIP() << "a file's wait is the engine's busy handler, which offers no 取消";
    exec(s("insert into SMRX(ID) select 1 where not exists (select 1 from SMRX where ID = 1)"));
    const QString before = settings();
    openAnother(other);
    other.begin();
    other.exec(s("UPDATE SUnit SET UName = UName"));
    other.exec(s("UPDATE SMRX SET theJBR = theJBR"));
    struct Write {
        const char* what;
        std::function<void()> run;
    };
    const Write writes[] = {
        {"the unit's name", [this] { Settings::saveUnitName(dm->db(), s("新单位")); }},
        {"the defaults",
         [this] {
             Settings::Defaults d = Settings::loadDefaults(dm->db(), s("/tmp/"));
             d.handler = s("李四");
             d.buyer = s("王五");
             Settings::saveDefaults(dm->db(), d);
         }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        ui->busyStates.clear();
        ui->cancelBusyAt = ui->busyWaits + 2;
        try {
            w.run();
            ADD_FAILURE() << "written past the other workstation's lock";
        } catch (const DbError& e) {
            EXPECT_EQ(e.text(), s("已取消：另一台工作站正在写入同样的数据，本次操作没有等它写完，未保存任何内容。"));
        }
        EXPECT_EQ(ui->busyWaits, ui->cancelBusyAt);
        EXPECT_EQ(ui->busyStates, (QList<bool>{true, false}));
        EXPECT_EQ(dm->db().transactionDepth(), 0);
    }
    other.rollback();
    EXPECT_EQ(settings(), before);
}
