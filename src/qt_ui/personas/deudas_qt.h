#pragma once
// Debts from before the system: choosing which of a customer's debts to correct, the correction
// (checked by the store against how the debt looked when it was opened), its removal, and the
// capture of many debts from the notebook in one list saved all at once.

#include "nucleo/registro.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_base_qt.h"

#include <QList>
#include <functional>
#include <optional>

class Database;
class ModeloTabla;
class OrdenNatural;
class QComboBox;
class QDateEdit;
class CampoDinero;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class DialogoElegirDeuda : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoElegirDeuda(QWidget *padre, const Registro &grupo);
    std::optional<Registro> elegida;
    QList<QPushButton *> botones;
};

class DialogoModificarDeuda : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoModificarDeuda(QWidget *padre, Database &db, const Registro &grupo,
                          const Registro &deuda, EmpleadoGetter empleado_getter = {});
    QString fecha_elegida() const;
    void guardar();
    void quitar();

    std::optional<Registro> resultado;
    bool quitada = false;

    CampoDinero *monto = nullptr;
    QLabel *linea_abonado = nullptr;
    QLineEdit *nota = nullptr;
    QDateEdit *fecha = nullptr;
    QLineEdit *motivo = nullptr;
    QPushButton *boton_quitar = nullptr;
    QPushButton *boton_guardar = nullptr;

private:
    void actualizar_abonado();
    QString usuario() const;

    Database &db_;
    Registro grupo_;
    Registro deuda_;
    EmpleadoGetter empleado_getter_;
    double abonado_ = 0.0;
};

class DialogoCapturarDeudas : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoCapturarDeudas(QWidget *padre, Database &db, EmpleadoGetter empleado_getter = {},
                          std::function<void()> on_guardado = {});
    void refrescar();
    bool cerrar_pierde_lo_capturado() const { return !pendientes.isEmpty(); }
    void agregar();
    void quitar_de_la_lista();
    void guardar_todo();
    void cliente_nuevo();

    QList<Registro> pendientes;
    QComboBox *cliente = nullptr;
    CampoDinero *monto = nullptr;
    QLineEdit *nota = nullptr;
    QTableView *tabla = nullptr;
    QLabel *pie = nullptr;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cerrar = nullptr;

    // "Cerrar", Escape and the window's close box all come here; rows not saved ask first.
    void reject() override;

private:
    void cargar_clientes(std::optional<qint64> elegir = std::nullopt);
    bool puede_cerrar();

    Database &db_;
    EmpleadoGetter empleado_getter_;
    std::function<void()> on_guardado_;
    ModeloTabla *modelo_ = nullptr;
    OrdenNatural *proxy_ = nullptr;
};
