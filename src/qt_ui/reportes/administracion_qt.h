#pragma once
// The pages that look back at what already happened: every sale with its ticket and invoice,
// the audit trail, and the cash and stock movements made outside a sale. None of them edits or
// deletes what it lists; the movements page only adds new movements.

#include "qt_ui/kit/pantalla_base_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"

#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class FiltroDeFechas;
class QCheckBox;
class QComboBox;
class QDateEdit;
class CampoCantidad;
class CampoDinero;
class QLabel;
class QLineEdit;
class QPushButton;

namespace administracion_qt {

inline constexpr QLatin1StringView COLOR_ENTRADA{"#2e7d32"};
inline constexpr QLatin1StringView COLOR_SALIDA{"#c62828"};

// "$" and the amount with thousands commas and two decimals, the minus after the dollar sign.
// The payment method as stored; "—" when empty.
QString etiqueta_metodo(const QString &metodo);
// total − costo_total (an empty value counts as 0); 0 when the row lacks either column.
double _ganancia(const Fila &venta);
QString _texto_ganancia(const Fila &venta);
// What stayed sold of a sale (total less its refunds), marked when something came back.
QString _texto_total(const Fila &venta);
// The footer of a page of movements: the count, or with a full page that only the newest are
// shown and the search reaches the rest.
QString pie_de_movimientos(qsizetype filas);
// A push button: pointing hand, at least 34 px high, estilo_boton, click wired to `al_pulsar`.
QPushButton *_boton(const QString &texto, const QString &fondo, std::function<void()> al_pulsar,
                    const QString &color_texto = QStringLiteral("white"),
                    QWidget *padre = nullptr);

} // namespace administracion_qt

// "🧾 Tickets": the newest sales that match the search, with their ticket and electronic invoice.
class TabHistorial : public PantallaTabla
{
    Q_OBJECT
public:
    TabHistorial(Database &db, std::function<QString()> empleado_getter = {}, bool oscuro = false,
                 QWidget *parent = nullptr);

    void refrescar() override;
    void ver_ticket();
    void facturar();

    QPushButton *boton_ticket = nullptr;
    QPushButton *boton_factura = nullptr;

protected:
    QList<Columna> columnas() override;
    Filas buscar(const QString &texto) override;
    QString texto_pie(const Filas &filas) override;
    void poner_botones(QHBoxLayout *barra) override;
    void al_doble_clic() override;
    QString titulo() const override;
    QString ayuda_busqueda() const override;
    void tras_preparar() override;

private:
    void al_cambiar_seleccion();
};

// "🔍 Auditoría": who did what and when, at most the 500 newest rows of the filter.
class TabAuditoria : public PantallaTabla
{
    Q_OBJECT
public:
    static const QMap<QString, QString> ETIQUETAS_ACCION;

    TabAuditoria(Database &db, std::function<QString()> empleado_getter = {}, bool oscuro = false,
                 QWidget *parent = nullptr);

    // The label of the row's action code; the code itself without one; "—" when empty.
    static QString etiqueta_de(const Fila &registro);
    // With the date filter on, the two dates as "yyyy-MM-dd"; otherwise two empty texts.
    std::pair<QString, QString> rango() const;
    QString periodo_texto() const;
    void ver_todo();
    void exportar();

    QCheckBox *filtrar = nullptr;
    QDateEdit *desde = nullptr;
    QDateEdit *hasta = nullptr;
    QPushButton *boton_ver_todo = nullptr;
    QPushButton *boton_exportar = nullptr;

protected:
    QList<Columna> columnas() override;
    Filas buscar(const QString &texto) override;
    QString texto_pie(const Filas &filas) override;
    void poner_botones(QHBoxLayout *barra) override;
    QString titulo() const override;
    QString ayuda_busqueda() const override;
    void tras_preparar() override;

private:
    FiltroDeFechas *filtro_ = nullptr;
    QHBoxLayout *fila_filtro_ = nullptr;
};

// "🔄 Entradas y Salidas": money and goods that entered or left outside a sale; each table shows
// the newest page of its history, searched and filtered by date in the store.
class TabMovimientos : public PantallaBase
{
    Q_OBJECT
public:
    TabMovimientos(Database &db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                   std::function<void()> on_cambio_inventario = {}, QWidget *padre = nullptr);

    void refrescar() override;
    void registrar_caja();
    void registrar_inventario();
    // The chosen variant: only when an item is current and the typed text is exactly its text.
    std::optional<qint64> _variante_elegida() const;
    // The chooser's items become the variants the store finds for `texto`, as the counter's
    // search finds them; the typed text stays as it is. Runs as the product is typed.
    void buscar_productos(const QString &texto);
    // Repeats the chooser's last search, keeping the chosen variant when it is still found.
    void _recargar_productos();

    std::function<void()> on_cambio_inventario;

    // The search and date filter of both tables.
    QLineEdit *busqueda = nullptr;
    FiltroDeFechas *filtro = nullptr;
    QLabel *pie_caja = nullptr;
    QLabel *pie_inventario = nullptr;

    QComboBox *tipo_caja = nullptr;
    CampoDinero *monto = nullptr;
    QLineEdit *concepto = nullptr;
    QPushButton *boton_caja = nullptr;
    QLabel *saldo = nullptr;
    ModeloTabla *modelo_caja = nullptr;

    QComboBox *tipo_inventario = nullptr;
    QComboBox *producto = nullptr;
    CampoCantidad *cantidad = nullptr;
    QLineEdit *motivo = nullptr;
    QPushButton *boton_inventario = nullptr;
    ModeloTabla *modelo_inventario = nullptr;

private:
    void poner_productos(const Filas &variantes);
    QMap<qint64, bool> cuenta_piezas_;
    QString buscado_;
    // The theme of the sheet last set on the page.
    std::optional<bool> hoja_oscura_;
    QTableView *tabla_caja_ = nullptr;
    QTableView *tabla_inventario_ = nullptr;
};
