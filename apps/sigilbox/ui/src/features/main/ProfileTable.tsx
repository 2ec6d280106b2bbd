import { useStore } from '@nanostores/react';
import { createColumnHelper, flexRender, getCoreRowModel, useReactTable } from '@tanstack/react-table';
import { useEffect, useRef, useState } from 'react';
import { deleteProfileById, profileListStore, selectedProfileIdStore } from '../../lib/certificateStore';
import type { CertificateProfile } from '../../lib/types';
import { ConfirmDeleteDialog } from './ConfirmDeleteDialog';
import { MarkedBadge, TrashGlyph, UnmarkedBadge } from './TableGlyphs';
import { initialSync, synchronise } from './tableSync';

const column = createColumnHelper<CertificateProfile>();
const grid = 'grid grid-cols-[60px_1fr_100px] gap-x-3';

/** What the cells read from the table that changes from render to render. */
interface TableMeta {
  activeId: string | undefined;
  onMarkToggle: (id: string | undefined) => void;
  askToDelete: (profile: CertificateProfile) => void;
}

// Made once: the cells are components, and cells of a new column model would be
// new components, put in afresh on every render, so a focused badge or Delete
// button would lose the keyboard's focus when the active profile changes.
const columns = [
  column.display({
    id: 'select',
    header: 'Select',
    cell: ({ row, table }) => {
      const { activeId, onMarkToggle } = table.options.meta as TableMeta;
      const active = row.original.id === activeId;
      // A button that fills the whole cell, so a press anywhere in it (not only on
      // the glyph) is the badge's. Enter and Space press it, and its click goes on
      // to the row as a pointer's does.
      return (
        <button
          type="button"
          aria-label={`Set ${row.original.name} as the active profile`}
          aria-pressed={active}
          className="focus-ring-inset flex h-full w-full items-center justify-center rounded-full border-0 bg-transparent p-0"
          data-testid={`badge-${row.original.name}`}
          onClick={() => onMarkToggle(active ? undefined : row.original.id)}
        >
          {active ? <MarkedBadge /> : <UnmarkedBadge />}
        </button>
      );
    },
  }),
  column.accessor('name', {
    id: 'name',
    header: 'Certificate Name',
    cell: (info) => (
      <span className="block truncate px-1 py-2 text-[13px] text-[#DFE1E5]" title={info.getValue()}>
        {info.getValue()}
      </span>
    ),
  }),
  column.display({
    id: 'delete',
    header: 'Delete',
    cell: ({ row, table }) => (
      <span className="flex justify-center">
        <button
          type="button"
          aria-label={`Delete ${row.original.name}`}
          className="focus-ring-inset border-0 bg-transparent p-2.5"
          onClick={(e) => {
            e.stopPropagation();
            (table.options.meta as TableMeta).askToDelete(row.original);
          }}
        >
          <TrashGlyph />
        </button>
      </span>
    ),
  }),
];

export function ProfileTable({
  onRowSelect,
  onMarkToggle,
}: {
  onRowSelect: (id: string | undefined) => void;
  onMarkToggle: (id: string | undefined) => void;
}) {
  const profiles = useStore(profileListStore);
  const activeId = useStore(selectedProfileIdStore);
  const sync = useRef(initialSync(activeId));
  const [highlighted, setHighlighted] = useState(sync.current.highlighted);
  const [pendingDeletion, setPendingDeletion] = useState<CertificateProfile | null>(null);

  useEffect(() => {
    const next = synchronise(
      { ...sync.current, highlighted },
      activeId,
      profiles.map((p) => p.id),
    );
    sync.current = next.state;
    if (next.select) {
      setHighlighted(next.state.highlighted);
      onRowSelect(activeId);
    }
    // Runs after the first render and whenever the active profile or the list changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [activeId, profiles]);

  const meta: TableMeta = { activeId, onMarkToggle, askToDelete: setPendingDeletion };
  const table = useReactTable({ data: profiles, columns, getCoreRowModel: getCoreRowModel(), getRowId: (p) => p.id, meta });

  return (
    <div className="min-h-[100px] flex-1 overflow-y-auto px-4" role="table">
      {table.getHeaderGroups().map((group) => (
        <div key={group.id} className={`${grid} h-[34px] items-center text-[13px] text-[#DFE1E5]/60`} role="row">
          {group.headers.map((header) => (
            <div key={header.id} role="columnheader" className={header.id === 'name' ? 'text-left' : 'text-center'}>
              {flexRender(header.column.columnDef.header, header.getContext())}
            </div>
          ))}
        </div>
      ))}
      {table.getRowModel().rows.map((row) => (
        <div
          key={row.id}
          role="row"
          tabIndex={0}
          aria-label={row.original.name}
          data-testid={`row-${row.original.name}`}
          data-highlighted={row.id === highlighted ? 'true' : undefined}
          className={`${grid} focus-ring-inset cursor-pointer items-center rounded-[4px] ${
            row.id === highlighted ? 'bg-[#294269]' : 'hover:bg-[#3a5a8a]'
          }`}
          onClick={() => {
            setHighlighted(row.id);
            onRowSelect(row.id);
          }}
          onKeyDown={(e) => {
            // Enter or Space on the row itself (its buttons act on their own) chooses it, as a click does.
            if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
            e.preventDefault();
            e.currentTarget.click();
          }}
        >
          {row.getVisibleCells().map((cell) => (
            <div key={cell.id} role="cell" className={cell.column.id === 'select' ? 'min-w-0 self-stretch' : 'min-w-0'}>
              {flexRender(cell.column.columnDef.cell, cell.getContext())}
            </div>
          ))}
        </div>
      ))}
      {pendingDeletion && (
        <ConfirmDeleteDialog
          title="Delete Certificate"
          description={`Are you sure you want to delete the certificate profile "${pendingDeletion.name}"?`}
          isOpen
          profileId={pendingDeletion.id}
          onChangeOpenState={(open) => {
            if (!open) setPendingDeletion(null);
          }}
          onDelete={(id) => void deleteProfileById(id)}
        />
      )}
    </div>
  );
}
