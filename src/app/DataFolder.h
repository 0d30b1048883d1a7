#pragma once
// The data folder of a program installed from the package: made, with a new
// database, on its first start, as tools/run.sh does for dist/.

namespace DataFolder {

// When the program runs as installed and its data folder holds no database,
// creates the folder (Data/, Image/, Files/, Export/) and the database with
// every table and the initial rows. Does nothing otherwise. Throws DbError
// when the folder or the database cannot be made.
void prepare();

} // namespace DataFolder
