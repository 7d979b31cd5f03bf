#pragma once
// The small dialogs of the main window's top bar: the alerts (held sales, low stock, products
// about to expire), the staff notes, today's promotions, and the question of what to do with an
// open cash shift when the user is switched. They open over any screen without leaving it.

#include "database/fila.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QString>
#include <optional>

class CajaInterfaz;
class Database;
class QLineEdit;
class QPushButton;

inline constexpr int CUANTAS_NOTAS = 3;
inline constexpr int CUANTOS_POR_CADUCAR = 8;
inline constexpr QLatin1StringView VERDE_SUAVE{"#eafaf0"};
inline constexpr QLatin1StringView ROJO_SUAVE{"#fdecea"};

// The variants at or below their minimum that alert. A failed read throws: the alerts say so.
Filas stock_bajo_para_alertas(Database &db);
// How many rows stock_bajo_para_alertas() gives, counted by the store.
qint64 contar_stock_bajo_para_alertas(Database &db);

// The variants about to expire to alert about (expired ones included), by date; empty when
// expiry dates are off.
Filas por_caducar_para_alertas(Database &db);
// "caduca hoy", "caduca mañana", "caduca en 5 días", "caducó ayer", "caducó hace 3 días"; the
// empty text for nothing.
QString texto_de_plazo(std::optional<int> dias);
// A stored date (its first ten characters, year-month-day) as day/month/year; the empty text
// for none; a text that is not a date comes back unchanged.
QString texto_de_fecha(const QString &fecha);

// A card of the alerts and promotions dialogs: "icon  title (count)" in bold over the text. A
// pending card is red on pale red, else green on pale green; by default it is pending when the
// count is above 0.
QWidget *tarjeta_de_aviso(const QString &icono, const QString &titulo, int cuenta,
                          const QString &texto, std::optional<bool> pendiente = std::nullopt,
                          QWidget *padre = nullptr);

class DialogoAlertas : public DialogoQueCabe
{
    Q_OBJECT
public:
    // `caja` is the checkout screen whose held sales are listed; none lists none.
    DialogoAlertas(QWidget *padre, Database &db, CajaInterfaz *caja = nullptr);
};

class DialogoNotas : public DialogoQueCabe
{
    Q_OBJECT
public:
    DialogoNotas(QWidget *padre, Database &db);

    // True once the three notes were stored.
    bool guardado = false;
    QList<QLineEdit *> campos;
    QPushButton *btn_guardar = nullptr;

private:
    void guardar();
    Database &db_;
};

class DialogoPromociones : public DialogoQueCabe
{
    Q_OBJECT
public:
    DialogoPromociones(QWidget *padre, Database &db);
};

class DialogoTurnoAbierto : public DialogoQueCabe
{
    Q_OBJECT
public:
    explicit DialogoTurnoAbierto(QWidget *padre = nullptr);

    // What to do with the open shift: "corte" (switch after the cash count), "solo_corte" (the
    // cash count only), "cambiar" (switch and leave the shift open); nothing for cancel.
    std::optional<QString> eleccion;
};
