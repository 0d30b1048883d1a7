// The backup and restore windows.

#include "BackupRestoreFixture.h"

#include "app/Session.h"
#include "maintenance/windows/MaintenanceWindows.h"

#include <QLineEdit>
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
