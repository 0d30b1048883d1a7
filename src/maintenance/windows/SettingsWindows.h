#pragma once
// The settings windows: the defaults (TfrmMRX), the organisation's name
// (TfrmDept), the background picture (TfrmBImage) and the About box
// (TfrmAbout). The first two end the program after a save, because the
// session reads them at login and when the main window opens.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmMRX : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMRX(QWidget* parent = nullptr);
    void FormShow();
    void BitBtn1Click();   // 保存
    void Button1Click();   // 选择路径
    void CheckBox5Click(); // "空" beside the storage
    void CheckBox6Click(); // ... the handler
    void CheckBox7Click(); // ... the purchaser
    void CheckBox8Click(); // ... the approver

    QGroupBox* GroupBox1 = nullptr;
    QComboBox* DBLookupComboBox1 = nullptr;  // storage
    QComboBox* DBLookupComboBox2 = nullptr;  // handler
    QComboBox* DBLookupComboBox3 = nullptr;  // purchaser
    QComboBox* DBLookupComboBox4 = nullptr;  // approver
    QCheckBox* CheckBox5 = nullptr;
    QCheckBox* CheckBox6 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QCheckBox* CheckBox1 = nullptr;   // 支持负库存
    QCheckBox* CheckBox2 = nullptr;   // 未还物品提醒
    QLineEdit* Edit4 = nullptr;       // 归还天数
    QCheckBox* CheckBox3 = nullptr;   // 低于库存预警提醒
    QCheckBox* CheckBox4 = nullptr;   // 高于库存预警提醒
    QCheckBox* CheckBox9 = nullptr;   // 领用时单价为零
    QCheckBox* CheckBox10 = nullptr;  // 借用时单价为零
    QCheckBox* CheckBox11 = nullptr;  // 归还时单价为零
    QCheckBox* CheckBox12 = nullptr;  // 调拨时单价为零
    QLineEdit* Edit1 = nullptr;       // 图片路径
    QComboBox* ComboQrText = nullptr; // 标签设置: 二维码文字编码 (GBK, UTF-8)
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    // The stored values, kept when a box shows no choice because the stored
    // storage or person is not in its list (and "空" was not ticked).
    QString storedStorage_, storedHandler_, storedBuyer_, storedApprover_;
};

class TfrmDept : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDept(QWidget* parent = nullptr);
    void FormCreate();
    void BitBtn1Click();  // 保存

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

class TfrmBImage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBImage(QWidget* parent = nullptr);
    void Button1Click();  // 打开
    void BitBtn1Click();  // 保存
    void Button3Click();  // 清除

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    void FormCreate();
    void Button1Click();  // 确定
    void Label11Click();  // the web address

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label2 = nullptr;   // product name
    QLabel* Label4 = nullptr;   // right of use
    QLabel* Label6 = nullptr;   // version
    QLabel* Label11 = nullptr;  // web address
    QLabel* Label13 = nullptr;  // the data folder: where the database, pictures and files lie
    QPushButton* Button1 = nullptr;
};
