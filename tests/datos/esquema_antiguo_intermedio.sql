-- A file of a later version, one whose own update had already added part of the columns (or
-- was cut short): the sales already know their seller and register, the promotions their weekday
-- list, and the device log already has its entity numbers, so its details are not read again.
PRAGMA foreign_keys = ON;
BEGIN;

CREATE TABLE proveedores (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    contacto TEXT,
    telefono TEXT,
    correo TEXT,
    direccion TEXT,
    notas TEXT,
    activo INTEGER NOT NULL DEFAULT 1,
    es_ejemplo INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE productos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    descripcion TEXT,
    categoria TEXT,
    precio_costo REAL NOT NULL DEFAULT 0,
    precio_venta REAL NOT NULL DEFAULT 0,
    proveedor TEXT,
    activo INTEGER NOT NULL DEFAULT 1,
    tipo_producto TEXT,
    proveedor_id INTEGER REFERENCES proveedores(id),
    es_ejemplo INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE clientes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT NOT NULL,
    telefono TEXT NOT NULL,
    correo TEXT,
    direccion TEXT,
    activo INTEGER NOT NULL DEFAULT 1,
    descuento INTEGER NOT NULL DEFAULT 0,
    tiene_tarjeta INTEGER NOT NULL DEFAULT 0,
    numero_tarjeta TEXT
);
CREATE TABLE ventas (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fecha TEXT NOT NULL,
    total REAL NOT NULL,
    costo_total REAL NOT NULL,
    metodo_pago TEXT,
    cliente TEXT,
    recibido REAL,
    cambio REAL,
    empleado_usuario TEXT,
    terminal TEXT
);
CREATE TABLE abonos (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    venta_id INTEGER NOT NULL REFERENCES ventas(id),
    fecha TEXT NOT NULL,
    monto REAL NOT NULL,
    empleado_usuario TEXT,
    metodo_pago TEXT NOT NULL DEFAULT 'Efectivo'
);
CREATE TABLE promociones (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    tipo TEXT NOT NULL,
    producto_id INTEGER REFERENCES productos(id),
    nombre_producto TEXT,
    porcentaje REAL,
    dia_semana INTEGER,
    activo INTEGER NOT NULL DEFAULT 1,
    precio_especial REAL,
    alcance TEXT NOT NULL DEFAULT 'TODOS',
    alcance_categoria TEXT,
    fecha_fin TEXT,
    fecha_inicio TEXT,
    dias_semana TEXT
);
CREATE TABLE sync_operaciones (
    uuid TEXT PRIMARY KEY,
    tipo TEXT NOT NULL,
    fecha_operacion TEXT,
    fecha_aplicada TEXT NOT NULL,
    resultado TEXT NOT NULL,
    detalle TEXT,
    entidad_id INTEGER
);

INSERT INTO proveedores VALUES (1, 'Papelera del Centro', NULL, NULL, NULL, NULL, NULL, 1, 0);
INSERT INTO productos VALUES (1, 'Cuaderno profesional', 'Scribe', 'Cuadernos', 20, 35, NULL, 1, 'normal', 1, 0);
INSERT INTO clientes VALUES (1, 'Ana López', '5512345678', NULL, NULL, 1, 10, 1, 'T-0001');
INSERT INTO ventas VALUES (1, '2024-05-02 12:30:00', 70, 40, 'Tarjeta', 'Ana López', 70, 0, 'maria', 'CAJA-2');
INSERT INTO abonos VALUES (1, 1, '2024-05-03 09:00:00', 20, 'maria', 'Tarjeta');
INSERT INTO promociones VALUES (1, 'PORCENTAJE_DIA', NULL, NULL, 10, 2, 1, NULL, 'TODOS', NULL, NULL, NULL, NULL);
INSERT INTO promociones VALUES (2, 'PORCENTAJE_DIA', NULL, NULL, 10, 3, 1, NULL, 'TODOS', NULL, NULL, NULL, '0,1');
INSERT INTO promociones VALUES (3, 'PORCENTAJE_DIA', NULL, NULL, 15, NULL, 1, NULL, 'CATEGORIA', 'Cuadernos', NULL, NULL, NULL);
INSERT INTO promociones VALUES (4, 'PORCENTAJE_DIA', NULL, NULL, 20, 5, 1, NULL, 'TODOS', NULL, NULL, NULL, '');
INSERT INTO promociones VALUES (5, 'PRECIO_ESPECIAL', 1, 'Cuaderno profesional', NULL, NULL, 1, 30, 'TODOS', NULL, '2024-05-31', '2024-05-01', '');
INSERT INTO sync_operaciones VALUES ('cliente-sin-numero', 'cliente_nuevo', NULL, '2024-05-01 10:00:00', 'aplicada', 'Cliente #12', NULL);
INSERT INTO sync_operaciones VALUES ('cliente-con-numero', 'cliente_nuevo', NULL, '2024-05-01 10:00:00', 'aplicada', 'Cliente #3', 4);

COMMIT;
