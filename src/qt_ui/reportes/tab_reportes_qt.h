#pragma once
// "Reportes / Balance": the chain of figures of a period, the best and worst sellers, the low
// stock, the sales and payments of the period and the last shifts. It computes nothing: every
// number comes from the store through balance_comun; the page arranges it and exports the
// balance report and the sales history.
#include "qt_ui/kit/pantalla_base_qt.h"
#include "nucleo/registro.h"

#include <QMap>
#include <QString>
#include <utility>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class ModeloTabla;

inline constexpr QLatin1StringView FONDO_DESCUADRE{"#ffe0e0"};
inline constexpr QLatin1StringView FONDO_DESCUADRE_OSCURO{"#5a2a2a"};

class TabReportes : public PantallaBase
{
    Q_OBJECT
public:
    TabReportes(Database &db, EmpleadoGetter empleado_getter = {}, bool oscuro = false,
                QWidget *padre = nullptr);

    void refrescar() override;
    // (desde, hasta) as "yyyy-MM-dd", or two empty texts for the whole history.
    std::pair<QString, QString> rango() const;
    QString periodo_texto() const;
    Registro datos_del_balance(const QString &desde, const QString &hasta);

    void exportar_balance();
    void exportar_ventas();

    // The money figures of the last refresh.
    QMap<QString, double> cifras;
    // For tests and the window: the widgets of the page.
    QLabel *etiqueta(const QString &figura) const { return etiquetas_.value(figura); }
    QCheckBox *filtro() const { return filtro_; }
    QDateEdit *campo_desde() const { return desde_; }
    QDateEdit *campo_hasta() const { return hasta_; }
    QPushButton *boton_ver_todo() const { return ver_todo_; }
    ModeloTabla *modelo_turnos() const { return m_turnos_; }
    ModeloTabla *modelo_ventas() const { return m_ventas_; }
    ModeloTabla *modelo_abonos() const { return m_abonos_; }
    ModeloTabla *modelo_mas() const { return m_mas_; }
    ModeloTabla *modelo_menos() const { return m_menos_; }
    ModeloTabla *modelo_stock() const { return m_stock_; }
    // Under the low-stock table; shown only when it does not list all of it.
    QLabel *pie_stock() const { return pie_stock_; }

private:
    void cambio_de_fecha();

    QCheckBox *filtro_;
    QDateEdit *desde_;
    QDateEdit *hasta_;
    QPushButton *ver_todo_;
    QMap<QString, QLabel *> etiquetas_;
    QMap<QString, QString> textos_;
    ModeloTabla *m_mas_, *m_menos_, *m_stock_, *m_ventas_, *m_abonos_, *m_turnos_;
    QLabel *pie_stock_;
};
