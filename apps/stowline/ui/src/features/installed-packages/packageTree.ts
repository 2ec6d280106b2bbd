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
