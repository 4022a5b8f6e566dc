# Most of a source file's time goes into reading the libraries' headers, so those are compiled once. Our own are
# not among them: editing one never rebuilds more than includes it.

set(standard_headers
  <algorithm> <array> <atomic> <chrono> <coroutine> <deque> <expected> <filesystem> <functional> <future> <map>
  <memory> <mutex> <optional> <ranges> <set> <span> <string> <thread> <unordered_map> <variant> <vector>
  <fmt/format.h>)
set(qt_headers
  <QCoreApplication> <QDateTime> <QHash> <QJsonArray> <QJsonObject> <QMap> <QObject> <QProperty> <QStringList>
  <QCoro/Task>)
set(test_headers <gmock/gmock.h> <gtest/gtest.h>)

function(klv_precompile name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;LINKS")
  file(CONFIGURE OUTPUT ${name}.cpp CONTENT "")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL "${PROJECT_BINARY_DIR}/${name}.cpp")
  target_link_libraries(${name} PRIVATE ${arg_LINKS})
  target_precompile_headers(${name} PRIVATE ${arg_HEADERS})
endfunction()

klv_precompile(standard_pch HEADERS ${standard_headers})
klv_precompile(standard_test_pch HEADERS ${standard_headers} ${test_headers})
klv_precompile(qt_pch HEADERS ${standard_headers} ${qt_headers} LINKS lib::qcoro)
klv_precompile(qt_test_pch HEADERS ${standard_headers} ${qt_headers} ${test_headers} LINKS lib::qcoro)
