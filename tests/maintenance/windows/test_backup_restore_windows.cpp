// The backup and restore windows.

#include "BackupRestoreFixture.h"
#include "PgTest.h"

#include "app/Session.h"
#include "maintenance/windows/MaintenanceWindows.h"
#include "platform/ServerConfig.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

TEST_F(BackupRestore, WindowsBackUpAndRestoreWithTheirMessages) {
    addArticle(QStringLiteral("A001"));
    {
        TfrmBackup w;
        w.BitBtn1->click();
        EXPECT_EQ(ui->lastText(), QStringLiteral("路径不能为空！"));
        ui->files.enqueue(backups);
        w.Button1->click();
        EXPECT_EQ(w.Edit1->text(), backups + QStringLiteral("/2024-03-07.edb"));
        w.BitBtn1->click();
        EXPECT_EQ(ui->lastText(), QStringLiteral("数据备份成功！"));
    }
    const QString file = backups + QStringLiteral("/2024-03-07.edb");
    addArticle(QStringLiteral("A002"));
    exec(QStringLiteral("update SUnit set UName='后来的单位'"));
    session().UnitName = QStringLiteral("后来的单位");

    TfrmRecover w;
    w.BitBtn1->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("请选择备份文件"));
    ui->files.enqueue(file);
    w.Button1->click();
    EXPECT_EQ(w.Edit1->text(), file);
    // No: nothing happens.
    ui->answers.enqueue(false);
    w.BitBtn1->click();
    EXPECT_EQ(ui->messages.last().caption, QStringLiteral("恢复数据"));
    EXPECT_EQ(ui->lastText(), QStringLiteral("确认要恢复数据吗?"));
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 2);
    // The open database itself is refused and the window stays.
    w.Edit1->setText(database());
    ui->answers.enqueue(true);
    w.BitBtn1->click();
    EXPECT_TRUE(ui->lastText().startsWith(QStringLiteral("数据恢复失败！"))) << ui->lastText().toStdString();
    EXPECT_EQ(w.result(), 0);
    // Yes: restored, and the session reads the restored organisation.
    w.Edit1->setText(file);
    ui->answers.enqueue(true);
    w.BitBtn1->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("数据恢复成功！"));
    EXPECT_EQ(count(QStringLiteral("select ID from UArticle")), 1);
    EXPECT_EQ(session().UnitName, QStringLiteral("Kelvora示范单位"));
}

// Data on a server (Data/server.conf in the data folder): the same windows
// back up the server's database into a file and restore a file into it.
TEST_F(BackupRestore, WindowsBackUpAndRestoreTheServersDataWhenServerConfNamesIt) {
    KELVORA_NEED_SERVER();
    // A run on the server exercises the test above on it already.
    if (onServer()) GTEST_SKIP() << "the data module is on the server already";
    addArticle(QStringLiteral("A001"));
    PgTestDatabase pg;
    {
        QProcess copy;
        copy.start(QStringLiteral(KELVORA_TOOL), {QStringLiteral("copy"), database(), pg.uri()});
        ASSERT_TRUE(copy.waitForFinished(120000));
        ASSERT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
    }
    QFile conf(AppPaths::appPath() + QStringLiteral("Data/server.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(pg.uri().toUtf8() + '\n');
    conf.close();
    // The data module goes where the folder's server.conf says.
    dm->openFolder(AppPaths::appPath());
    ASSERT_TRUE(dm->db().isServer());
    // Booked on the server only: the backup must come from there.
    QSqlDatabase& db = pg.connection();
    ServerConnection::run(db, QStringLiteral("UPDATE UArticle SET AName = '服务器上的名称' WHERE theNum = 'A001'"));

    const QString file = backups + QStringLiteral("/2024-03-07.edb");
    {
        TfrmBackup w;
        ui->files.enqueue(backups);
        w.Button1->click();
        w.BitBtn1->click();
        EXPECT_EQ(ui->lastText(), QStringLiteral("数据备份成功！"));
    }
    {
        Db copy;
        copy.openReadOnly(file);
        EXPECT_EQ(copy.scalar(QStringLiteral("SELECT AName FROM UArticle WHERE theNum = 'A001'")).toString(),
                  QStringLiteral("服务器上的名称"));
    }

    ServerConnection::run(db, QStringLiteral("DELETE FROM UArticle"));
    TfrmRecover w;
    ui->files.enqueue(file);
    w.Button1->click();
    ui->answers.enqueue(true);
    w.BitBtn1->click();
    EXPECT_EQ(ui->lastText(), QStringLiteral("数据恢复成功！"));
    QSqlQuery q = ServerConnection::run(db, QStringLiteral("SELECT AName FROM UArticle"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("服务器上的名称"));
    EXPECT_FALSE(q.next());
    // The embedded file beside it was neither read for the backup nor replaced.
    Db file0;
    file0.openReadOnly(database());
    EXPECT_EQ(file0.count(QStringLiteral("select ID from UArticle where AName = '签字笔'")), 1);
}
