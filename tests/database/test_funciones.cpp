/*
 * Runs two text functions over tables of inputs and expected results. `_sin_acentos` drops
 * combining marks and keeps letter case and spacing, while `_clave_de_nombre` also folds case,
 * trims and collapses whitespace, so that one name typed in different ways gives one key. Both
 * must answer a null text with an empty one that is not null.
 */
#include "database/funciones.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

TEST(Funciones, SinAcentos)
{
    const struct
    {
        QString texto;
        QString esperado;
    } casos[] = {
        {QString(), ""},
        {"", ""},
        {u"Ñandú Plomería"_s, "Nandu Plomeria"},
        {u"Àéîõü çÇ"_s, "Aeiou cC"},
        {u"pingüino"_s, "pinguino"},
        {u"e\u0301"_s, "e"},             // already decomposed
        {u"a\U0001D167b"_s, "ab"},       // a combining mark outside the basic plane
        {u"ß æ ø"_s, u"ß æ ø"_s},       // no canonical decomposition: kept
        {"Papeleria 123", "Papeleria 123"},
    };
    for (const auto &c : casos) {
        const QString r = _sin_acentos(c.texto);
        EXPECT_EQ(r, c.esperado) << c.texto.toStdString();
        // QString compares a null text equal to an empty one, so the comparison above would let a
        // null result through.
        EXPECT_FALSE(r.isNull()) << "a null text would be stored as NULL";
    }
}

TEST(Funciones, ClaveDeNombre)
{
    const struct
    {
        QString nombre;
        QString clave;
    } casos[] = {
        {u"  LUNA   Ñandú "_s, "luna nandu"},
        {"luna nandu", "luna nandu"},
        {u"José\tMaría\n López"_s, "jose maria lopez"},
        {u"Ana\u00A0Ruiz"_s, "ana ruiz"}, // non-breaking space is whitespace too
        {u"STRASSE"_s, "strasse"},
        {u"Straße"_s, "strasse"},         // full case folding
        {u"ẞ"_s, "ss"},
        {QString(), ""},
        {"   ", ""},
    };
    for (const auto &c : casos) {
        const QString r = _clave_de_nombre(c.nombre);
        EXPECT_EQ(r, c.clave) << c.nombre.toStdString();
        EXPECT_FALSE(r.isNull());
    }
    EXPECT_EQ(_clave_de_nombre(u"  LUNA   Ñandú "_s), _clave_de_nombre("luna nandu"));
    // One extra letter must still give another key: names are normalized, not matched loosely.
    EXPECT_NE(_clave_de_nombre("Luna Nandu"), _clave_de_nombre("Luna Nandus"));
}

} // namespace
