import { Checkbox } from '@base-ui/react/checkbox';
import { Radio } from '@base-ui/react/radio';
import { RadioGroup } from '@base-ui/react/radio-group';
import { useStore } from '@nanostores/react';
import { Plus, RotateCcw } from 'lucide-react';
import { selectFile } from '../../components/selectFile';
import {
  chooseDuidListFile,
  duidEntriesStore,
  duidListFileReadStore,
  duidListFileStore,
  refreshDuidList,
  tickedDuidIndexesStore,
} from './createCertificateStore';
import { BrowseField } from './form/BrowseField';
import { TickBox } from './form/TickBox';
import { DUID_OPTIONS, MAX_DUID_ENTRIES } from './validators';

function DuidEntryRow({
  duid,
  placeholder,
  isSelected,
  onInputChange,
  onCheckedChange,
}: {
  duid: string;
  placeholder: string;
  isSelected: boolean;
  onInputChange: (text: string) => void;
  onCheckedChange: (checked: boolean) => void;
}) {
  return (
    <div className="flex items-center gap-2">
      <Checkbox.Root checked={isSelected} onCheckedChange={onCheckedChange} aria-label={`Select ${placeholder}`} className="inline-flex shrink-0 border-0 bg-transparent p-0">
        <TickBox checked={isSelected} />
      </Checkbox.Root>
      <input
        type="text"
        aria-label={placeholder}
        placeholder={placeholder}
        value={duid}
        onChange={(e) => onInputChange(e.target.value)}
        className={`h-7 flex-1 rounded-[4px] border bg-[#393E44] px-2 text-[12px] text-[#DFE1E5] ${
          isSelected && duid === '' ? 'border-[#F65357]' : 'border-[#505863]'
        }`}
      />
    </div>
  );
}

function RadioMark({ value, label, selected }: { value: string; label: string; selected: boolean }) {
  return (
    <label className={`flex items-center gap-2 text-[12px] ${selected ? 'text-[#DFE1E5]' : 'text-[#989AA0]'}`}>
      <Radio.Root
        value={value}
        className={`flex h-4 w-4 items-center justify-center rounded-full border bg-transparent p-0 ${
          selected ? 'border-[#6C9DFF]' : 'border-[#505863]'
        }`}
      >
        <Radio.Indicator className="h-2 w-2 rounded-full bg-[#6C9DFF]" />
      </Radio.Root>
      {label}
    </label>
  );
}

export function DuidSection({
  selectedOption,
  setSelectedOption,
}: {
  selectedOption: 1 | 2;
  setSelectedOption: (o: 1 | 2) => void;
}) {
  const file = useStore(duidListFileStore);
  const fileRead = useStore(duidListFileReadStore);
  const entries = useStore(duidEntriesStore);
  const ticked = useStore(tickedDuidIndexesStore);

  const browse = async () => {
    try {
      await chooseDuidListFile((await selectFile()) ?? undefined);
    } catch (error) {
      console.error(error);
    }
  };

  return (
    <div className="flex flex-col gap-3">
      <span className="text-[13px] font-bold text-[#DFE1E5]">DUID</span>
      <RadioGroup
        value={DUID_OPTIONS[selectedOption]}
        onValueChange={(v) => setSelectedOption(v === DUID_OPTIONS[1] ? 1 : 2)}
        className="flex gap-6"
      >
        <RadioMark value={DUID_OPTIONS[1]} label="Import a DUID list file" selected={selectedOption === 1} />
        <RadioMark value={DUID_OPTIONS[2]} label="Add individual DUIDs (up to 10 device)" selected={selectedOption === 2} />
      </RadioGroup>
      {selectedOption === 1 ? (
        <div className="flex flex-col">
          <BrowseField label="DUID list file" placeholder="Select a DUID list file..." path={file} onBrowse={() => void browse()} />
          {fileRead !== undefined && 'error' in fileRead && (
            <span className="mt-0.5 text-[10px] text-[#F65357]">{fileRead.error}</span>
          )}
        </div>
      ) : (
        <div className="flex flex-col gap-2 rounded-[4px] bg-[#393E44]/80 p-3">
          <div className="flex items-center justify-between">
            <span className="text-[12px] text-[#DFE1E5]">Enter and select up to 10 DUIDs</span>
            <button
              type="button"
              title="Refresh DUID List"
              aria-label="Refresh DUID List"
              onClick={() => void refreshDuidList()}
              className="border-0 bg-transparent p-1"
            >
              <RotateCcw size={12} />
            </button>
          </div>
          {entries.map((duid, i) => (
            <DuidEntryRow
              key={i}
              duid={duid}
              placeholder={`DUID ${i + 1}`}
              isSelected={ticked.includes(i)}
              onInputChange={(t) => duidEntriesStore.set(entries.map((e, j) => (j === i ? t : e)))}
              onCheckedChange={(c) =>
                tickedDuidIndexesStore.set(c ? [...ticked.filter((t) => t !== i), i] : ticked.filter((t) => t !== i))
              }
            />
          ))}
          <button
            type="button"
            onClick={() => {
              if (duidEntriesStore.get().length >= MAX_DUID_ENTRIES) console.error('cannot add more than 10 DUID');
              else duidEntriesStore.set([...duidEntriesStore.get(), '']);
            }}
            className="flex w-fit items-center gap-1 border-0 bg-transparent p-0 text-[12px] text-[#6C9DFF]"
          >
            <Plus size={12} />
            Add DUID
          </button>
        </div>
      )}
    </div>
  );
}
