#pragma once
// TTechCardBuilder turns rows of ct_technology into TTechCards: every
// column (but parameters*) and every member of parameters_json, in document
// order, becomes a parameter; the interpreted keys (twists, nylon, flags,
// layering, author and time) make the card's fields and its yarns.
//
// One builder serves one series of rows with the same columns (a paged
// load, one look-up); it keeps the JSON parser and its scratch buffers
// between rows so that a card costs one allocation for all its texts. Not
// shared between threads.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cards/paramdefs.h"
#include "cards/techcard.h"

class TErpConfig;

class TTechCardBuilder {
 public:
  // rawMaterialTypes / rawMaterialProperties name the codes of p303/p305
  // and p304/p306 (null: every name empty).
  TTechCardBuilder(TTechCardParamDefs &defs, const TErpConfig *rawMaterialTypes,
                   const TErpConfig *rawMaterialProperties);
  ~TTechCardBuilder();
  TTechCardBuilder(const TTechCardBuilder &) = delete;
  TTechCardBuilder &operator=(const TTechCardBuilder &) = delete;

  // The column names of the rows to come, in select order.
  void SetColumns(const std::vector<std::string> &names);
  // Builds a card from one row; values[i] is the UTF-8 text of column i
  // (NULL as empty).
  std::unique_ptr<TTechCard> Build(const std::vector<std::string_view> &values);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
