# The libraries of the desktop app. Nothing here needs moc: state is a QProperty, and events are callbacks.

find_package(PkgConfig REQUIRED)

# klv_import_package(NAME MODULE [DEFINES ...]) makes lib::NAME from a pkg-config module.
function(klv_import_package name module)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEFINES")
  pkg_check_modules(${name} REQUIRED QUIET IMPORTED_TARGET GLOBAL ${module})
  klv_import(${name} LINKS PkgConfig::${name} DEFINES ${arg_DEFINES})
endfunction()

foreach(module Core DBus Network Gui Widgets Svg Test)
  string(TOLOWER ${module} name)
  klv_import_package(qt_${name} Qt6${module} DEFINES QT_NO_KEYWORDS QT_DISABLE_DEPRECATED_BEFORE=0x060400)
endforeach()

# Awaiters for Qt's own types: lib::qcoro for processes, timers and signals. `QCoro::Task` is in it too.
find_path(QCORO_INCLUDE_DIR QCoro/Task PATH_SUFFIXES qcoro6 REQUIRED)
klv_import(qcoro LINKS QCoro6Core lib::qt_core)
target_include_directories(lib::qcoro INTERFACE "${QCORO_INCLUDE_DIR}" "${QCORO_INCLUDE_DIR}/qcoro")
klv_import(qcoro_dbus LINKS QCoro6DBus lib::qcoro lib::qt_dbus)
klv_import(qcoro_network LINKS QCoro6Network lib::qcoro lib::qt_network)

klv_import(icu LINKS icui18n icuuc)
klv_import_package(secret libsecret-1)
klv_import_package(qrencode libqrencode)
