#pragma once
// The runtime authority: the permission catalog kept beside the resolved
// grants, and the gate every command call passes.

#include <string_view>

#include "host/acl/catalog.h"
#include "host/acl/grants.h"
#include "korvo/result.h"

namespace host::acl {

// Who is calling: the labels of the page's window and webview, and the page's origin.
struct Caller {
  std::string_view window;
  std::string_view webview;
  PageOrigin origin;
};

class Authority {
 public:
  Authority() = default;
  Authority(PermissionCatalog catalog, CapabilityGrants grants)
      : catalog_(std::move(catalog)), grants_(std::move(grants)) {}

  const PermissionCatalog& catalog() const { return catalog_; }
  const CapabilityGrants& grants() const { return grants_; }

  // Admits or refuses one call. Deny by default: a host command needs an
  // allowed grant matching the caller and no matching denied grant; the
  // program's own commands need no grant but answer only its own pages.
  // On admission, the scope that applies: the command scopes its matching
  // grants name, then its feature's scope. A refusal is the page's error text.
  korvo::Result<FeatureScope> check(std::string_view command, const Caller& caller) const;

 private:
  PermissionCatalog catalog_;
  CapabilityGrants grants_;
};

}  // namespace host::acl
