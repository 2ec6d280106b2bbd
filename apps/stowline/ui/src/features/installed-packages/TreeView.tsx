import { memo, useMemo, useState } from 'react';
import { buildPackageTree, type CategoryNode, type PackageRowLike } from './packageTree';

export interface TreeViewProps {
  data: readonly PackageRowLike[];
  onUpdate?: (packageId: string) => void;
  onRemove?: (packageId: string) => void;
  isLoading?: boolean;
}

// Installed packages by category. Expansion and selection are kept by node id,
// so they survive new rows while the tree is shown.
export function TreeView({ data }: TreeViewProps) {
  const tree = useMemo(() => {
    console.log('TreeView received data:', data);
    console.log('TreeView buildTree called with packages:', data.length);
    const built = buildPackageTree(data);
    console.log('TreeView buildTree result:', built.length, 'categories');
    return built;
  }, [data]);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [selected, setSelected] = useState<string | null>(null);

  const toggle = (id: string) => {
    setExpanded((prev) => {
      const next = new Set(prev);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
    setSelected(id);
  };

  return (
    <div className="tree-view">
      {tree.map((category) => (
        <CategoryRow
          key={category.id}
          category={category}
          expanded={expanded.has(category.id)}
          selected={selected}
          onToggle={toggle}
          onSelect={setSelected}
        />
      ))}
    </div>
  );
}

interface CategoryRowProps {
  category: CategoryNode;
  expanded: boolean;
  selected: string | null;
  onToggle: (id: string) => void;
  onSelect: (id: string) => void;
}

// A collapsed category does not render its packages, so a large list costs
// only what is open.
const CategoryRow = memo(function CategoryRow({ category, expanded, selected, onToggle, onSelect }: CategoryRowProps) {
  const isSelected = selected === category.id;
  return (
    <div className={isSelected ? 'tree-item selected' : 'tree-item'}>
      <div className="tree-item-header" onClick={() => onToggle(category.id)}>
        <img className="arrow-icon" src={expanded ? '/More_Down2.svg' : '/More_upper.svg'} alt="Toggle" />
        <img className="folder-icon" src="/Folder.svg" alt="Folder" />
        <span className="tree-text">{category.name}</span>
      </div>
      {expanded && category.children.length > 0 && (
        <div className="tree-item-expanded">
          {category.children.map((pkg) => (
            <div key={pkg.id} className={selected === pkg.id ? 'sub-tree-item selected' : 'sub-tree-item'}>
              <div className="sub-tree-item-header" onClick={() => onSelect(pkg.id)}>
                <img className="folder-icon" src="/Sub Folder.svg" alt="Sub Folder" />
                <span className="sub-tree-text">{pkg.name}</span>
              </div>
            </div>
          ))}
        </div>
      )}
    </div>
  );
});
