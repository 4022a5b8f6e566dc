# The libraries that we call, each as a target named lib::NAME. They are linked by bare name, so that one
# target serves both the static node and the dynamically linked apps.

function(klv_import name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINKS;DEFINES")
  add_library(lib::${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(lib::${name} INTERFACE ${arg_LINKS})
  target_compile_definitions(lib::${name} INTERFACE ${arg_DEFINES})
endfunction()

klv_import(sodium LINKS sodium)
klv_import(openssl LINKS ssl crypto DEFINES OPENSSL_API_COMPAT=30000)
klv_import(asio DEFINES BOOST_ASIO_NO_DEPRECATED)
klv_import(spdlog DEFINES SPDLOG_FMT_EXTERNAL)
klv_import(unistring LINKS unistring)
klv_import(json)
klv_import(mnl LINKS mnl)
klv_import(nftables LINKS nftables)
klv_import(systemd LINKS systemd)
klv_import(gtest LINKS gtest_main gmock gtest)
klv_import(benchmark LINKS benchmark)
