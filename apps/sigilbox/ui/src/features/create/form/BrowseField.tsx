import { FormTextField } from './FormTextField';

/** A read-only path field with its outlined "Browse" button; dimmed once a path is set. */
export function BrowseField({
  label,
  placeholder,
  path,
  onBrowse,
}: {
  label: string;
  placeholder: string;
  path: string | undefined;
  onBrowse: () => void;
}) {
  return (
    <div className="flex gap-2">
      <FormTextField label={label} placeholder={placeholder} value={path} readOnly viewDisabled={path !== undefined} />
      <button
        type="button"
        onClick={onBrowse}
        className="h-8 shrink-0 rounded-[4px] border border-[#6C9DFF] bg-transparent px-3 text-[12px] text-[#6C9DFF]"
      >
        Browse
      </button>
    </div>
  );
}
