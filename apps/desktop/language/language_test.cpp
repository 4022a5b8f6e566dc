/*
 * Checks the choice of language, the noun forms that follow a count and the rewording of errors
 * that come from outside, by comparing finished texts with literals. Installing a language changes
 * what later calls of tr and ownWords give, so each test installs its own before it asks for a
 * text, and none depends on the order of the tests. A translation that changes has to change here
 * too.
 */
#include "apps/desktop/language/language.h"

#include "apps/desktop/support/localization.h"
#include "apps/desktop/support/outside_sentences.h"
#include "apps/desktop/support/testing/qt.h"

namespace klv::app {
namespace {

TEST(Language, TakesTheFirstThatItSpeaks) {
  // A region does not matter, so "ru-BY" gives Russian. The order of wishes does: German is passed
  // over for the Russian behind it, while "en-GB" ends the search before "ru". "rue" is a language
  // code of its own, so comparing just the first two letters would wrongly give Russian.
  const std::pair<QStringList, const char*> cases[] = {
      {{"ru-BY"}, "Настройки"},
      {{"de-DE", "ru", "en"}, "Настройки"},
      {{"en-GB", "ru"}, "Settings"},
      {{"rue", "uk-UA"}, "Settings"},
      {{}, "Settings"},
  };
  for (const auto& [wanted, text] : cases) {
    // Each call has to replace the language of the round before: the third case expects English
    // right after two Russian ones. The empty list ends in English as well.
    installLanguage(wanted);
    EXPECT_EQ(tr("Settings"), text) << qPrintable(wanted.join(' '));
  }
}

TEST(Language, RussianNounsAgreeWithTheirCounts) {
  installLanguage({"ru"});
  // Russian has three forms. Numbers ending in 1 take the first and those ending in 2 to 4 the
  // second, except that 11 to 14 take the third with all the rest. So 21 goes with 1, but 111 and
  // 1012 go with 0 and 5.
  const std::pair<std::vector<int>, const char*> cases[] = {
      {{1, 21, 101, 1001}, "сеть"},
      {{2, 4, 22, 104}, "сети"},
      {{0, 5, 11, 12, 14, 20, 111, 1012}, "сетей"},
  };
  for (const auto& [counts, noun] : cases) {
    // The first argument looks like pattern syntax, with its braces and bar. It must come through
    // letter for letter, and the noun must follow the second argument, which is the count.
    for (const int count : counts)
      EXPECT_EQ(tr("%@ · %@ networks", QString("{1|2}"), count),
                QString("{1|2} · %1 %2").arg(count).arg(noun));
  }
}

TEST(Language, EnglishCountsTakeTheFormOfTheirCount) {
  installLanguage({"en-GB"});
  // The key is written in the plural, so even English needs a lookup to get "network" for 1.
  EXPECT_EQ(tr("%@ · %@ networks", QString("{1|2}"), 1), "{1|2} · 1 network");
  // In English 21 is a plural, unlike in Russian, and so is 0. "person" and "people" show that the
  // singular cannot be had by cutting off an "s".
  const std::pair<int, const char*> cases[] = {
      {1, "1 person · 1 device · 1 admin key"},
      {0, "0 people · 0 devices · 0 admin keys"},
      {2, "2 people · 2 devices · 2 admin keys"},
      {21, "21 people · 21 devices · 21 admin keys"},
  };
  for (const auto& [count, text] : cases)
    EXPECT_EQ(tr("%@ people", count) + " · " + tr("%@ devices", count) + " · " + tr("%@ admin keys", count),
              text);
  // The count governs more than a noun here: "need" becomes "needs" and "them" becomes "it".
  EXPECT_EQ(tr("%@ more need a click in your desktop's settings: use Open… next to them.", 1),
            "1 more needs a click in your desktop's settings: use Open… next to it.");
}

TEST(Language, TheCoresAndThePlatformsSentencesReachRussianInOurWords) {
  installLanguage({"ru"});
  // A name in front, such as "berlin: ", stays, while "node answered 403: " goes. A semicolon may
  // part the answers of two nodes, which are then reworded one by one, or belong to a single
  // sentence, as in the expired share code. Values such as the address, the user id 991 or a
  // command with a space in its path are carried over whole. A sentence that is not known stays as
  // it came, or follows "Сервер отказал: " if a node answered with it.
  const std::pair<QString, const char*> cases[] = {
      {"this share code has expired; ask for a new one",
       "Срок действия кода доступа истёк. Попросите новый."},
      {"sync: no node with a TLS endpoint",
       "sync: В этой сети пока нет сервера для синхронизации. Сначала добавьте сервер."},
      {"This desktop cannot ask for a password. Run in a terminal: sudo /opt/k v/ext install",
       "Эта среда не может запросить пароль. Выполните в терминале: sudo /opt/k v/ext install"},
      {"The system's authorization service is not running. Run in a terminal: sudo /usr/lib/ext install",
       "Подтвердить это некому: служба авторизации системы не запущена. Выполните в терминале: sudo "
       "/usr/lib/ext install"},
      {"set_settings: 2001:db8::1 is an IPv6 address, and the tunnel carries only IPv4 DNS servers",
       "set_settings: 2001:db8::1 — адрес IPv6, а VPN передаёт только DNS-серверы IPv4. Введите адрес вида "
       "1.1.1.1."},
      {"two: Connection refused; one: its view leaves out two, which did not answer",
       "two: Connection refused; one: В его ответе нет сервера two, а тот не ответил. Ничего не изменилось; "
       "попробуйте позже."},
      {"set_settings: 127.0.0.1 is a loopback address, so each device would ask itself",
       "set_settings: 127.0.0.1 — адрес обратной петли: каждое устройство спрашивало бы само себя. Введите "
       "DNS-сервер вида 1.1.1.1."},
      {"no free address here", "no free address here"},
      {"berlin: node answered 403: this invite has already been used",
       "berlin: Это приглашение уже использовано. Попросите новое."},
      {"berlin: the node does not know this network (agent not running or wrong network); paris: timeout",
       "berlin: Сервер пока не обслуживает эту сеть. Если его только что добавили, попробуйте ещё раз через "
       "несколько секунд.; paris: Сервер не ответил вовремя. Проверьте подключение к интернету и попробуйте "
       "снова."},
      {"node answered 400: bad change: more than 16 endpoints", "bad change: Слишком много: не больше 16."},
      {"node answered 418: a teapot", "Сервер отказал: a teapot"},
      {"oslo: node answered 500: the server is busy; try again",
       "oslo: Сервер занят. Попробуйте снова через "
       "несколько секунд."},
      {"The tunnel extension is not running",
       "Сетевое расширение Kalvoren не запущено. Нажмите «Разрешить», чтобы запустить его снова."},
      {"The tunnel ended unexpectedly (Killed)",
       "VPN неожиданно остановился. Включите его снова, а если он опять остановится, подробности есть в "
       "отчёте для поддержки в настройках."},
      {"\"10.0.0.300\" is not an IPv4 address",
       "Конфигурация VPN повреждена. Синхронизируйте сеть и снова включите VPN."},
      {"the tunnel needs the user id 991, which belongs to postgres",
       "VPN нужен собственный идентификатор пользователя 991, но его занимает учётная запись postgres этого "
       "компьютера."},
      {"look up berlin.example: the network that this machine is on names no name server that can be read",
       "Не удаётся найти сервер berlin.example: сеть этого компьютера не называет DNS-сервер, к которому "
       "можно "
       "обратиться. Проверьте подключение."},
      {"look up berlin.example: Name or service not known",
       "Не удаётся найти сервер berlin.example. Проверьте подключение к интернету и попробуйте снова."},
      {"systemctl start kalvoren-tunnel.service failed",
       "Системе не удалось запустить сетевое расширение. Нажмите «Разрешить», чтобы попробовать снова."},
      // Only the installer's commands are taken for it.
      {"berlin: certificate verify failed", "berlin: certificate verify failed"},
  };
  for (const auto& [outside, own] : cases) EXPECT_EQ(ownWords(outside), own);
  // The reworded reason continues the sentence after the colon, so it begins in lower case and its
  // pronoun and adjective agree with the feminine "связка".
  EXPECT_EQ(tr("Couldn't use the keychain: %@", ownWords("the keyring is locked")),
            "Не удалось обратиться к связке ключей: она заблокирована. Разблокируйте её на рабочем столе, и "
            "Kalvoren продолжит.");
  // English is no pass-through: the outside sentence is replaced by the app's own wording there
  // too.
  installLanguage({"en"});
  EXPECT_EQ(ownWords("the keyring is locked"),
            "it is locked. Unlock it in your desktop, and Kalvoren goes on.");
}

TEST(Language, RussianCountriesTakeTheirPrepositionAndCase) {
  installLanguage({"ru"});
  // The table is built after the language is installed, because tr("another country") has to give
  // the Russian phrase that the last step then recognizes. Countries come in the nominative and
  // leave in the prepositional case, with "на" for Cyprus and "в" for the Netherlands. A bare code
  // such as "QQ" cannot be declined, so "стране" takes the case for it.
  const std::pair<QString, const char*> cases[] = {
      {"Нидерланды", "Для сайтов вы в Нидерландах"},
      {"Кипр", "Для сайтов вы на Кипре"},
      {tr("another country"), "Для сайтов вы в другой стране"},
      {"QQ", "Для сайтов вы в стране QQ"},
  };
  for (const auto& [country, text] : cases) EXPECT_EQ(tr("Sites see you in %@", country), text);
}

}  // namespace
}  // namespace klv::app
