#pragma once
// The list of carriers or of bill-payment types with their usual commission, and the small form
// that adds or edits one. The store operations come in as callables, so one dialog serves both.
#include "database/fila.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <functional>
#include <optional>

class CampoDinero;
class QLineEdit;
class QTableView;
class ModeloTabla;
class OrdenNatural;

class FormularioTipo : public DialogoConMarco
{
    Q_OBJECT
public:
    FormularioTipo(QWidget *padre, const QString &singular, const std::optional<Fila> &tipo = {});
    QLineEdit *nombre;
    CampoDinero *comision;

private:
    void guardar();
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
