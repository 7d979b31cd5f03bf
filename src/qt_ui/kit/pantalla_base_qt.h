#pragma once
// What the main window needs of every screen it hosts: refresh, the theme flag and an id.

#include <QWidget>
#include <functional>

class Database;

// Returns the user name of the employee at the counter at the moment it is called.
using EmpleadoGetter = std::function<QString()>;

class PantallaBase : public QWidget
{
    Q_OBJECT
public:
    PantallaBase(Database &db, EmpleadoGetter empleado_getter, bool oscuro, QWidget *padre = nullptr)
        : QWidget(padre), db(db), empleado_getter(std::move(empleado_getter)), oscuro(oscuro)
    {}
    // Re-reads what the screen shows; the window swallows any failure.
    virtual void refrescar() {}

    Database &db;
    EmpleadoGetter empleado_getter;
    bool oscuro = false;
    // Set by a screen whose constructor ends with its refrescar(): the window does not read it
    // again when it shows the screen it has just built.
    bool leida_al_construir = false;
};
