// The extension package tree: packages that others depend on hang below them.

import type { ExtensionPackageInfo } from '../../lib/types';

export type { ExtensionPackageInfo };

export interface NodePackage {
  packageName: string;
  version: string;
  description: string;
  extensionServer: string;
  extensionName: string;
  license: string | null;
  installed: boolean;
}

export interface ExtensionTreeNode {
  id: string;
  name: string;
  expanded: boolean;
  isCategory: boolean;
  packages: ExtensionPackageInfo[];
  package: NodePackage;
  children?: ExtensionTreeNode[];
}

export interface PackageDetails {
  name: string;
  version: string;
  description: string;
  vendor: string;
  license: string;
  installed: boolean;
  extensionName: string;
}

// Package names a `depends` text refers to, version conditions dropped.
export function parseDepends(depends: string | null | undefined): string[] {
  if (!depends) return [];
  return depends
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '')
    .map((piece) => {
      const bracket = piece.indexOf('[');
      return (bracket >= 0 ? piece.slice(0, bracket) : piece).trim();
    })
    .filter((name) => name !== '');
}

export function buildExtensionTree(list: readonly ExtensionPackageInfo[]): ExtensionTreeNode[] {
  const index = new Map<string, ExtensionPackageInfo>();
  for (const p of list) index.set(p.packageName, p);

  const childrenOf = new Map<string, string[]>();
  const isChild = new Set<string>();
  for (const p of list) {
    const names: string[] = [];
    for (const name of parseDepends(p.depends)) {
      if (index.has(name) && !names.includes(name)) names.push(name);
      if (index.has(name)) isChild.add(name);
    }
    if (names.length > 0) childrenOf.set(p.packageName, names);
  }

  // Each name is built once and shared wherever it appears; a dependency on a
  // package that is still being built (a cycle) becomes a node without children.
  const built = new Map<string, ExtensionTreeNode>();
  const building = new Set<string>();
  const build = (pkg: ExtensionPackageInfo): ExtensionTreeNode => {
    const done = built.get(pkg.packageName);
    if (done) return done;
    building.add(pkg.packageName);
    const childPackages = (childrenOf.get(pkg.packageName) ?? []).map((n) => index.get(n)!);
    const isCategory = childPackages.length > 0;
    const installed = isCategory ? childPackages.every((c) => c.installed === true) : pkg.installed === true;
    const children = isCategory
      ? childPackages.map((c) => (building.has(c.packageName) ? leafOf(c) : build(c)))
      : undefined;
    const node: ExtensionTreeNode = {
      id: pkg.packageName,
      name: pkg.label || pkg.packageName,
      expanded: false,
      isCategory,
      packages: isCategory ? childPackages : [pkg],
      package: nodePackage(pkg, installed),
      ...(children ? { children } : {}),
    };
    building.delete(pkg.packageName);
    built.set(pkg.packageName, node);
    return node;
  };
  const leafOf = (pkg: ExtensionPackageInfo): ExtensionTreeNode => ({
    id: pkg.packageName,
    name: pkg.label || pkg.packageName,
    expanded: false,
    isCategory: false,
    packages: [pkg],
    package: nodePackage(pkg, pkg.installed === true),
  });

  return list
    .filter((p) => !isChild.has(p.packageName) && (p.attribute === 'root' || childrenOf.has(p.packageName)))
    .map(build);
}

function nodePackage(pkg: ExtensionPackageInfo, installed: boolean): NodePackage {
  return {
    packageName: pkg.packageName,
    version: pkg.version || '',
    description: pkg.description || '',
    extensionServer: pkg.extensionServer,
    extensionName: pkg.extensionName,
    license: pkg.license,
    installed,
  };
}

export function packageDetails(node: ExtensionTreeNode): PackageDetails {
  const p = node.package;
  return {
    name: p.packageName,
    version: p.version || '',
    description: p.description || '',
    vendor: 'Unknown',
    license: p.license || 'No license information',
    installed: p.installed,
    extensionName: p.extensionName || p.extensionServer || '',
  };
}

// The label of a top-level row: its name and, for more than one package, their count.
export function nodeLabel(node: ExtensionTreeNode): string {
  return node.packages.length > 1 ? `${node.name} (${node.packages.length} packages)` : node.name;
}

// Toggling is kept as a set of expanded ids, so a node's state is the same wherever it appears.
export function toggleExpanded(expanded: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(expanded);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}
