// Keys in a real Secret Service (gnome-keyring-daemon on a private session bus), and the AI settings
// that read them.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "ai/kalitlar.h"
#include "ai/llm_sozlama.h"
#include "core/defaults.h"
#include "support/log_oku.h"
#include "support/private_keyring.h"

namespace zarvo {
namespace {

test::PrivateKeyring* keyring = nullptr;

class KeyringEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { keyring = new test::PrivateKeyring(); }
  void TearDown() override {
    delete keyring;
    keyring = nullptr;
  }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new KeyringEnvironment);

// What another Secret Service client sees under our service and account.
std::string secretTool(const std::string& account) {
  const std::string cmd = "secret-tool lookup service com.rurizide.dictation.llm account " + account;
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The key read, or the reason it was not, so that a failure reads as such in the comparison.
std::string oqildi(const Result<std::string, zarvo::Kalitlar::Xato>& r) { return r ? *r : "xato: " + r.error().text; }

class Kalitlar : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& p : provayderlar()) ASSERT_TRUE(zarvo::Kalitlar::ochir(p.id));
  }

  test::TempDir dir;
  Defaults sozlamalar{dir.path() / "defaults.json"};
};

TEST_F(Kalitlar, StoreReadReplaceDelete) {
  namespace K = zarvo::Kalitlar;
  EXPECT_EQ(oqildi(K::oqi("openai")), "");
  EXPECT_TRUE(K::saqla("openai", "sk-birinchi"));
  EXPECT_EQ(oqildi(K::oqi("openai")), "sk-birinchi");
  EXPECT_EQ(secretTool("openai"), "sk-birinchi");
  EXPECT_TRUE(K::saqla("openai", "sk-ikkinchi"));
  EXPECT_EQ(oqildi(K::oqi("openai")), "sk-ikkinchi");
  // One item per provider: the replaced key is gone, other providers are apart.
  EXPECT_EQ(oqildi(K::oqi("groq")), "");
  EXPECT_TRUE(K::saqla("groq", " kalit oʻ \t"));
  EXPECT_EQ(oqildi(K::oqi("groq")), " kalit oʻ \t");
  EXPECT_EQ(oqildi(K::oqi("openai")), "sk-ikkinchi");

  EXPECT_TRUE(K::ochir("openai"));
  EXPECT_EQ(oqildi(K::oqi("openai")), "");
  EXPECT_TRUE(K::ochir("openai"));
  EXPECT_TRUE(K::saqla("anthropic", ""));
  EXPECT_TRUE(K::saqla("groq", ""));
  EXPECT_EQ(oqildi(K::oqi("groq")), "");

  // Nothing above failed, and no key ever reached the log or the settings file.
  const std::string log = test::logMatni();
  EXPECT_EQ(log.find("keychain"), std::string::npos) << log;
  for (const char* kalit : {"sk-birinchi", "sk-ikkinchi", "kalit oʻ"}) {
    EXPECT_EQ(log.find(kalit), std::string::npos);
    std::ifstream f(sozlamalar.file());
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str().find(kalit), std::string::npos);
  }
}

TEST_F(Kalitlar, SettingsFallBackToTheTableAndNeedAKey) {
  namespace S = LLMSozlama;
  EXPECT_EQ(S::tanlanganID(sozlamalar), "");
  EXPECT_FALSE(S::tanlangan(sozlamalar).has_value());
  EXPECT_EQ(S::baseURL(sozlamalar), "");
  EXPECT_EQ(S::model(sozlamalar), "");
  EXPECT_EQ(oqildi(S::joriyKalit(sozlamalar)), "");
  EXPECT_FALSE(S::sozlanganmi(sozlamalar));

  S::setTanlanganID(sozlamalar, "openai");
  EXPECT_EQ(S::tanlangan(sozlamalar)->nom, "OpenAI");
  EXPECT_EQ(S::baseURL(sozlamalar), "https://api.openai.com/v1");
  EXPECT_EQ(S::model(sozlamalar), "gpt-5-mini");
  EXPECT_FALSE(S::sozlanganmi(sozlamalar));
  ASSERT_TRUE(zarvo::Kalitlar::saqla("openai", "sk-x"));
  EXPECT_TRUE(S::sozlanganmi(sozlamalar));
  EXPECT_EQ(oqildi(S::joriyKalit(sozlamalar)), "sk-x");

  S::setModel(sozlamalar, "");
  EXPECT_EQ(S::model(sozlamalar), "gpt-5-mini");
  S::setModel(sozlamalar, "gpt-4o");
  EXPECT_EQ(S::model(sozlamalar), "gpt-4o");
  S::setBaseURL(sozlamalar, "http://127.0.0.1:9/v1");
  EXPECT_EQ(S::baseURL(sozlamalar), "http://127.0.0.1:9/v1");

  // Choosing writes the table's values, so "custom" stays unusable until the user fills it in.
  ASSERT_TRUE(zarvo::Kalitlar::saqla("custom", "sk-c"));
  S::provayderniTanla(sozlamalar, "custom");
  EXPECT_EQ(S::baseURL(sozlamalar), "");
  EXPECT_EQ(S::model(sozlamalar), "");
  EXPECT_FALSE(S::sozlanganmi(sozlamalar));
  S::setBaseURL(sozlamalar, "http://localhost:8080/v1");
  S::setModel(sozlamalar, "qwen");
  EXPECT_TRUE(S::sozlanganmi(sozlamalar));

  S::provayderniTanla(sozlamalar, "groq");
  EXPECT_EQ(S::model(sozlamalar), "llama-3.3-70b-versatile");
  EXPECT_EQ(oqildi(S::joriyKalit(sozlamalar)), "");

  S::provayderniTanla(sozlamalar, "nomaʼlum");
  EXPECT_EQ(S::tanlanganID(sozlamalar), "nomaʼlum");
  EXPECT_FALSE(S::tanlangan(sozlamalar).has_value());
  EXPECT_EQ(S::model(sozlamalar), "llama-3.3-70b-versatile");  // left as the previous choice stored it
  EXPECT_FALSE(S::sozlanganmi(sozlamalar));
}

TEST_F(Kalitlar, ModelListsAreCachedPerProvider) {
  namespace S = LLMSozlama;
  S::modellarniSaqla(sozlamalar, "groq", {"a", "b"});
  S::modellarniSaqla(sozlamalar, "", {"c"});
  EXPECT_EQ(S::keshdagiModellar(sozlamalar, "groq"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(S::keshdagiModellar(sozlamalar, "").empty());
  EXPECT_TRUE(S::keshdagiModellar(sozlamalar, "openai").empty());
  EXPECT_FALSE(sozlamalar.has("llm.modellar."));
  sozlamalar.reload();
  EXPECT_EQ(S::keshdagiModellar(sozlamalar, "groq"), (std::vector<std::string>{"a", "b"}));
}

// Last in this file: the collection stays locked for the rest of the process.
TEST_F(Kalitlar, ALockedCollectionIsToldAsLockedNotAsNoKeyWithOneLogLineAndNoPrompt) {
  ASSERT_TRUE(zarvo::Kalitlar::saqla("openai", "sk-qulf"));
  SecretService* s = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  SecretCollection* c = secret_collection_for_alias_sync(s, "default", SECRET_COLLECTION_NONE, nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  GList* list = g_list_append(nullptr, c);
  ASSERT_EQ(secret_service_lock_sync(s, list, nullptr, nullptr, nullptr), 1);
  g_list_free(list);
  g_object_unref(c);
  g_object_unref(s);

  const std::size_t oldin = test::logMatni().size();
  const auto kalit = zarvo::Kalitlar::oqi("openai");
  ASSERT_FALSE(kalit);
  EXPECT_EQ(kalit.error().kind, zarvo::Kalitlar::Xato::qulflangan);
  const std::string yangi = test::logMatni().substr(oldin);
  EXPECT_EQ(std::count(yangi.begin(), yangi.end(), '\n'), 1) << yangi;
  EXPECT_NE(yangi.find("keychain: oʻqish xatosi, kalitlar toʻplami qulflangan"), std::string::npos) << yangi;
  EXPECT_EQ(yangi.find("sk-qulf"), std::string::npos);

  // The actions stay on offer: their run then says the keyring is locked.
  LLMSozlama::provayderniTanla(sozlamalar, "openai");
  EXPECT_TRUE(LLMSozlama::sozlanganmi(sozlamalar));
  EXPECT_EQ(LLMSozlama::joriyKalit(sozlamalar).error().kind, zarvo::Kalitlar::Xato::qulflangan);
}

}  // namespace
}  // namespace zarvo
