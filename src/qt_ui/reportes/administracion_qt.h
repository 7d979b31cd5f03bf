#pragma once
// The pages that look back at what already happened: every sale with its ticket and invoice,
// the audit trail, and the cash and stock movements made outside a sale. None of them edits or
// deletes what it lists; the movements page only adds new movements.

#include "qt_ui/kit/pantalla_base_qt.h"
#include "qt_ui/kit/pantalla_tabla_qt.h"

#include <QMap>
#include <QString>
#include <functional>
#include <utility>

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
QString dinero(double monto);
// The payment method as stored; "—" when empty.
QString etiqueta_metodo(const QString &metodo);
// total − costo_total (an empty value counts as 0); 0 when the row lacks either column.
double _ganancia(const Fila &venta);
QString _texto_ganancia(const Fila &venta);
// A push button: pointing hand, at least 34 px high, estilo_boton, click wired to `al_pulsar`.
QPushButton *_boton(const QString &texto, const QString &fondo, std::function<void()> al_pulsar,
                    const QString &color_texto = QStringLiteral("white"),
                    QWidget *padre = nullptr);

} // namespace administracion_qt

// "🧾 Tickets": every sale, newest first, with its ticket and its electronic invoice.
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
    void al_cambiar_fecha();
    QHBoxLayout *fila_filtro_ = nullptr;
};

// "🔄 Entradas y Salidas": money and goods that entered or left outside a sale.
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
    void _recargar_productos();

    std::function<void()> on_cambio_inventario;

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
    QMap<qint64, bool> cuenta_piezas_;
};
