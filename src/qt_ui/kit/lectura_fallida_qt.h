#pragma once
// A read that failed is said where its rows or its figure would have been. An empty table or a
// zero would read as "there is nothing" or "nothing is owed", and the owner would act on it.

#include <QString>
#include <exception>
#include <functional>
#include <optional>

class QAbstractItemView;
class QLabel;

// "No se pudo leer <que>: <the failure's Spanish sentence>".
QString texto_de_lectura_fallida(const QString &que, const std::exception_ptr &falla);

// Runs `leer`; answers nothing when it read, else the sentence to show in place of what it read.
std::optional<QString> falla_al_leer(const QString &que, const std::function<void()> &leer);

// Writes in `etiqueta` the failure in the warning colour, or, when the read went well, `normal`
// in the label's own role.
void poner_lectura(QLabel *etiqueta, const std::optional<QString> &falla, const QString &normal);

// Lays the failure over the (empty) table, centred where its rows would be; nothing clears it.
void poner_lectura_en_tabla(QAbstractItemView *tabla, const std::optional<QString> &falla);
