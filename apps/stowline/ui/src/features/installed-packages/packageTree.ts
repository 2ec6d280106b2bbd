// Installed packages grouped by category, in the order the service lists them.

export interface PackageRowLike {
  id: string;
  name: string;
  version: string;
  category: string;
}

export interface PackageNode<Row extends PackageRowLike = PackageRowLike> {
  id: string;
  name: string;
  type: 'package';
  data: Row;
}

export interface CategoryNode<Row extends PackageRowLike = PackageRowLike> {
  id: string;
  name: string;
  type: 'category';
  children: PackageNode<Row>[];
}

export function buildPackageTree<Row extends PackageRowLike>(rows: readonly Row[]): CategoryNode<Row>[] {
  const byCategory = new Map<string, CategoryNode<Row>>();
  for (const row of rows) {
    let node = byCategory.get(row.category);
    if (!node) {
      node = { id: `category-${row.category}`, name: row.category, type: 'category', children: [] };
      byCategory.set(row.category, node);
    }
    node.children.push({ id: `package-${row.id}`, name: `${row.name} (${row.version})`, type: 'package', data: row });
  }
  return [...byCategory.values()];
}

export function countCategories(rows: readonly PackageRowLike[]): number {
  return new Set(rows.map((r) => r.category)).size;
}

/** A node of the installed tree: a category, or a package in its category. */
export type PackageTreeNode<Row extends PackageRowLike = PackageRowLike> = CategoryNode<Row> | PackageNode<Row>;

// The nodes the tree shows, top to bottom: each category, then its packages while it is expanded.
export function visibleRows<Row extends PackageRowLike>(
  tree: readonly CategoryNode<Row>[],
  expanded: ReadonlySet<string>,
): PackageTreeNode<Row>[] {
  const rows: PackageTreeNode<Row>[] = [];
  for (const category of tree) {
    rows.push(category);
    if (expanded.has(category.id)) rows.push(...category.children);
  }
  return rows;
}
