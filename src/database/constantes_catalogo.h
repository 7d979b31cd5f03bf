#pragma once
// Types that the catalogue and expiry-date operations of Database take in their declarations.

#include <QDate>
#include <QList>
