#pragma once
// The line editors: small modal dialogs that change one value of a saved
// document line (quantity, price, remark) or of a stock row (quantity)
// through LineEdits (documents/LineEditors.h).
//
//   CountTarget t{name, articleId, oldCount, storageId, "UIn_CG_Bill", lineId, number};
//   TfrmMCount dlg(t, [this] { myMXRef(CurrentNum); }, this);
//   dlg.exec();

#include "documents/LineEditors.h"

#include <QDialog>
#include <QString>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The quantity editor: "数量：", Edit1 (digits and the point), "保存".
class TfrmMCount : public QDialog {
    Q_OBJECT
public:
    TfrmMCount(const CountTarget& target, std::function<void()> reload, QWidget* parent = nullptr);
    // "保存": books the change; on success the caller reloads and the dialog closes.
    void BitBtn1Click();

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    CountTarget target_;
    std::function<void()> reload_;
};

// The price editor: "单价：", Edit1 (digits and the point), "保存".
class TfrmMPrice : public QDialog {
    Q_OBJECT
public:
    TfrmMPrice(const LineTarget& target, std::function<void()> reload, QWidget* parent = nullptr);
    void BitBtn1Click();

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    LineTarget target_;
    std::function<void()> reload_;
};

// The remark editor: "备       注：", Edit1 (at most 50 characters), "保存"
// (the default button) and "退出".
class TfrmMRemark : public QDialog {
    Q_OBJECT
public:
    TfrmMRemark(const LineTarget& target, std::function<void()> reload, QWidget* parent = nullptr);
    void BitBtn1Click();

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    LineTarget target_;
    std::function<void()> reload_;
};
