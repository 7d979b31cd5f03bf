// Brings files written by older versions up to date.
#include "database/database.h"

void Database::_migrar()
{
}
