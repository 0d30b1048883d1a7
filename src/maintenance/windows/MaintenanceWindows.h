#pragma once
// The windows of the menu "文件【&F】" that look after the database file:
// backup, restore and clearing. They gather what the user chose, ask what is
// to be asked and call the functions of Maintenance.h.

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Registers the backup, restore, clearing and settings windows.
void registerMaintenanceWindows();

class TfrmBackup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBackup(QWidget* parent = nullptr);
    void Button1Click();  // 选择路径
    void BitBtn1Click();  // 备份

    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

class TfrmRecover : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRecover(QWidget* parent = nullptr);
    void Button1Click();  // 选择路径
    void BitBtn1Click();  // 恢复

    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

class TfrmClean : public QDialog {
    Q_OBJECT
public:
    explicit TfrmClean(QWidget* parent = nullptr);
    void BitBtn1Click();  // 清空

    // One box per group of Maintenance::cleanGroups(), in its order.
    QList<QCheckBox*> boxes;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};
