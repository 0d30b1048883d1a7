#pragma once
// What the database engine and the system say, told to the user: a Chinese
// sentence saying what happened and to which file, the engine's own words
// after it for the administrator. Texts the program does not know pass as
// they are.

#include <QString>

namespace EngineText {

// "磁盘已满，数据没有写入数据库文件：/…/db.edb（引擎信息：database or disk is full）"
// for the engine's text of a statement on file; engine unchanged when it is
// none of the texts known here.
QString explained(const QString& engine, const QString& file);

} // namespace EngineText
