#pragma once
// "增加借用天数": lengthens the allowed days of one loan line. Opened from the
// loan query's line menu with the line's ID and the loan's number; Edit1 is
// prefilled with the default loan days. "保存" adds the days (an empty text
// counts as 0), the caller reloads the loan's lines and the window closes.

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;

class TfrmAddJYTS : public QDialog {
    Q_OBJECT
public:
    TfrmAddJYTS(const QString& lineId, const QString& number, std::function<void()> reload, QWidget* parent = nullptr);
    void BitBtn1Click();

    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    QString lineId_;
    QString number_;
    std::function<void()> reload_;
};
