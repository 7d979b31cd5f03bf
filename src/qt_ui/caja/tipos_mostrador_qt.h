#pragma once
// The list of carriers or of bill-payment types with their usual commission, and the small form
// that adds or edits one. The store operations come in as callables, so one dialog serves both.
#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <functional>
#include <optional>

class CampoDinero;
class QLineEdit;
class QPushButton;
class QTableView;
class ModeloTabla;
class OrdenNatural;

class FormularioTipo : public DialogoConMarco
{
    Q_OBJECT
public:
    // `escribir` stores the name and the commission; its failure is shown under `titulo_falla` and
    // the form stays open with what was typed.
    using Escribir = std::function<void(const QString &, double)>;
    FormularioTipo(QWidget *padre, const QString &singular, const std::optional<Fila> &tipo = {},
                   Escribir escribir = {}, const QString &titulo_falla = {});
    QLineEdit *nombre;
    CampoDinero *comision;
    QPushButton *boton_guardar;

private:
    void guardar();

    Escribir escribir_;
    QString titulo_falla_;
};

class DialogoTipos : public DialogoConMarco
{
    Q_OBJECT
public:
    using Listar = std::function<Filas()>;
    using Agregar = std::function<void(const QString &, double)>;
    using Editar = std::function<void(qint64, const QString &, double)>;
    using Eliminar = std::function<void(qint64, const QString &)>;

    DialogoTipos(QWidget *padre, const QString &titulo, const QString &icono,
                 const QString &singular, Listar listar, Agregar agregar, Editar editar,
                 Eliminar eliminar, std::function<QString()> empleado_getter = {});
    bool hubo_cambios = false;
    void recargar();
    QTableView *tabla() const { return tabla_; }

private:
    std::optional<Fila> actual() const;
    void agregar();
    void editar();
    void eliminar();

    QString singular_;
    Listar listar_;
    Agregar agregar_;
    Editar editar_;
    Eliminar eliminar_;
    std::function<QString()> empleado_getter_;
    ModeloTabla *modelo_;
    OrdenNatural *proxy_;
    QTableView *tabla_;
};
